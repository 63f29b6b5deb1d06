// The video BIOS (interrupt 10h with the VBE functions), the BIOS data area and video memory
// at segments A000h, B000h and B800h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// BIOS function 00h: set a standard mode (1, 2, 3, 7, 0Dh, 0Eh, 10h, 12h, 13h). Video memory
// is cleared; mode 3 also loads the default text palette.
void BiosSetMode(uint8_t mode);
// Functions 03h / 01h: cursor shape of page 0 as start and end scan lines; bit 5 of the start
// line hides the cursor.
void BiosGetCursorShape(uint8_t& start, uint8_t& end);
void BiosSetCursorShape(uint8_t start, uint8_t end);
// Function 1001h: the overscan (border) colour.
void BiosSetOverscan(uint8_t colour);
// Function 1002h-style attribute palette register (0-15) for 16-colour modes.
void BiosSetPaletteRegister(uint8_t reg, uint8_t value);
// Function 1012h: load count DAC registers from first, three 6-bit bytes each.
void BiosSetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb);
// Function 1003h: attribute bit 7 makes a text cell blink (BL = 1, as after every mode set) or
// selects the bright half of the background colours (BL = 0).
void BiosSetBlink(bool blink);

// The VBE mode information block (function 4F01h), in its published layout.
#pragma pack(push, 1)
struct VbeModeInfo {
    uint16_t modeAttributes = 0;
    uint8_t winAAttributes = 0, winBAttributes = 0;
    uint16_t winGranularityKb = 0, winSizeKb = 0;
    uint16_t winASegment = 0, winBSegment = 0;
    uint32_t winFuncPtr = 0;  // far address segment:offset of the window function
    uint16_t bytesPerScanLine = 0;
    uint16_t xResolution = 0, yResolution = 0;
    uint8_t xCharSize = 0, yCharSize = 0, numberOfPlanes = 0, bitsPerPixel = 0;
    uint8_t numberOfBanks = 0, memoryModel = 0, bankSizeKb = 0, numberOfImagePages = 0;
    uint8_t reserved1 = 1;
    uint8_t colourMaskFields[9] = {};
    uint8_t reserved2[216] = {};
};
#pragma pack(pop)
static_assert(sizeof(VbeModeInfo) == 256);

// VBE functions; each returns AX (004Fh when supported and successful).
uint16_t VbeGetCurrentMode(uint16_t& mode);                 // 4F03h
uint16_t VbeSetMode(uint16_t mode);                         // 4F02h, bit 15 clear clears memory
uint16_t VbeGetModeInfo(uint16_t mode, VbeModeInfo& info);  // 4F01h
// Calls the window function at a far address with BH = 0 (set), BL = window, DX = position
// in granularity units; an address that is not the machine's window function does nothing.
void CallWindowFunction(uint32_t farAddress, uint8_t window, uint16_t position);
// 4F05h with BH = 0: the same window move through the interrupt.
uint16_t VbeSetWindow(uint8_t window, uint16_t position);

// Memory access by segment and offset. Text memory is 32 KiB at B800h (B000h is the same
// memory seen by the monochrome mode); A000h is the 64 KiB graphics window.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
// Block moves into and out of a segment; the offset must not wrap past FFFFh.
void MoveToMemory(uint16_t segment, uint16_t offset, const uint8_t* src, size_t count);
void MoveFromMemory(uint16_t segment, uint16_t offset, uint8_t* dst, size_t count);

// BIOS data area (segment 40h) addresses the programs read.
constexpr uint16_t kBiosDataSegment = 0x40;
constexpr uint16_t kBiosVideoMode = 0x49;   // byte
constexpr uint16_t kBiosCrtcPort = 0x63;    // word: 3D4h colour, 3B4h monochrome

}  // namespace pc
