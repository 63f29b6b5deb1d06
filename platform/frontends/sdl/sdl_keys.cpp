/*
 * Turns SDL key-down events and typed UTF-8 text into the key pairs that the window loop pushes to
 * the machine. The two functions split the keyboard between them: MapKeyDown answers for special
 * keys, the keypad and Ctrl or Alt combinations, and leaves plain characters empty so that
 * MapTextInput delivers them from the text event. When MapKeyDown does give a pair, the caller
 * drops a text event coming right behind it, or the key would count twice. Neither function keeps
 * state between calls.
 */
#include "platform/frontends/sdl/sdl_keys.h"

#include "platform/machine/cp437.h"

namespace pc::frontends {

std::optional<KeyPair> MapKeyDown(const SDL_Keysym& key) {
    Modifiers mods;
    mods.shift = (key.mod & KMOD_SHIFT) != 0;
    mods.ctrl = (key.mod & KMOD_CTRL) != 0;
    // AltGr types characters of its own; only a plain Alt makes extended keys.
    mods.alt = (key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_MODE) == 0;
    bool numLock = (key.mod & KMOD_NUM) != 0;

    auto special = [&](Special s) { return std::optional<KeyPair>(SpecialKey(s, mods)); };
    // The keypad's digits with Num Lock on (and Shift up) type; otherwise they move.
    auto keypad = [&](char digit, std::optional<Special> moving) -> std::optional<KeyPair> {
        // Num Lock and Shift cancel each other: either one alone types the digit, while both or
        // neither moves the cursor.
        if (numLock != mods.shift || !moving) return KeypadChar(digit);
        Modifiers plain = mods;
        // Shift can only be down here together with Num Lock, where it served to undo it, so it is
        // not passed on; Ctrl and Alt are.
        plain.shift = false;
        return SpecialKey(*moving, plain);
    };
    switch (key.sym) {
        case SDLK_F1: return special(Special::F1);
        case SDLK_F2: return special(Special::F2);
        case SDLK_F3: return special(Special::F3);
        case SDLK_F4: return special(Special::F4);
        case SDLK_F5: return special(Special::F5);
        case SDLK_F6: return special(Special::F6);
        case SDLK_F7: return special(Special::F7);
        case SDLK_F8: return special(Special::F8);
        case SDLK_F9: return special(Special::F9);
        case SDLK_F10: return special(Special::F10);
        case SDLK_F11: return special(Special::F11);
        case SDLK_F12: return special(Special::F12);
        case SDLK_UP: return special(Special::Up);
        case SDLK_DOWN: return special(Special::Down);
        case SDLK_LEFT: return special(Special::Left);
        case SDLK_RIGHT: return special(Special::Right);
        case SDLK_HOME: return special(Special::Home);
        case SDLK_END: return special(Special::End);
        case SDLK_PAGEUP: return special(Special::PgUp);
        case SDLK_PAGEDOWN: return special(Special::PgDn);
        case SDLK_INSERT: return special(Special::Ins);
        case SDLK_DELETE: return special(Special::Del);
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return special(Special::Enter);
        case SDLK_ESCAPE: return special(Special::Esc);
        case SDLK_TAB: return special(Special::Tab);
        case SDLK_BACKSPACE: return special(Special::Backspace);
        case SDLK_KP_7: return keypad('7', Special::Home);
        case SDLK_KP_8: return keypad('8', Special::Up);
        case SDLK_KP_9: return keypad('9', Special::PgUp);
        case SDLK_KP_4: return keypad('4', Special::Left);
        // The 5 has no movement to fall back on, and keypad() without one would type the digit
        // regardless of Num Lock.
        case SDLK_KP_5: return numLock != mods.shift ? KeypadChar('5') : std::nullopt;
        case SDLK_KP_6: return keypad('6', Special::Right);
        case SDLK_KP_1: return keypad('1', Special::End);
        case SDLK_KP_2: return keypad('2', Special::Down);
        case SDLK_KP_3: return keypad('3', Special::PgDn);
        case SDLK_KP_0: return keypad('0', Special::Ins);
        case SDLK_KP_PERIOD: return keypad('.', Special::Del);
        case SDLK_KP_PLUS: return KeypadChar('+');
        case SDLK_KP_MINUS: return KeypadChar('-');
        case SDLK_KP_MULTIPLY: return KeypadChar('*');
        case SDLK_KP_DIVIDE: return KeypadChar('/');
        default: break;
    }
    // The range check keeps the cast to a byte lossless. An unmodified letter fails the first test
    // and comes as text instead.
    if ((mods.ctrl || mods.alt) && key.sym >= 0x20 && key.sym < 0x7F)
        return CharKey(static_cast<uint8_t>(key.sym), mods);
    return std::nullopt;
}

std::vector<KeyPair> MapTextInput(const char* utf8) {
    std::vector<KeyPair> out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned char lead = *p++;
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead >= 0x80 && extra == 0) continue;  // a stray continuation byte
        // Keeps the lead byte's payload bits: for C3 A9, 0xC3 & 0x3F gives 3, and the loop makes
        // (3 << 6) | 0x29 = 0xE9.
        char32_t c = lead & (0x7F >> extra);
        bool valid = true;
        for (int k = 0; k < extra && valid; ++k) {
            // The offending byte is not consumed, so a sequence cut short cannot run past the
            // terminating zero, and decoding resumes at that byte.
            if ((*p & 0xC0) != 0x80) valid = false;
            else c = (c << 6) | (*p++ & 0x3F);
        }
        if (!valid) continue;
        int byte = c < 0x80 ? static_cast<int>(c) : machine::UnicodeToCp437(c);
        if (byte < 0) continue;
        if (auto pair = CharKey(static_cast<uint8_t>(byte))) out.push_back(*pair);
    }
    return out;
}

}  // namespace pc::frontends
