// The generator run in-process over a screen and a palette of the user's: both come back at
// the end, the credit line over the screen's first row.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>

#include "appgen/appgen.h"
#include "appgen/shell.h"
#include "platform/console.h"
#include "platform/machine/machine.h"
#include "platform/palette.h"
#include "tests/support/machine_fixture.h"

namespace appgen {
namespace {

using namespace pc::machine;

class UsersScreen : public MachineTest {
protected:
    // Types the next key whenever the program finds the keyboard empty.
    void TypeWhenAsked(std::deque<KeyPair> keys) {
        pending = std::move(keys);
        M().hooks.keyboardEmpty = [this] {
            if (pending.empty()) return;
            PushKey(M(), pending.front().character, pending.front().scanCode);
            pending.pop_front();
        };
    }
    std::deque<KeyPair> pending;
};

TEST_F(UsersScreen, ComesBackWithTheCreditLineOnRowOneAndTheCursorARowUp) {
    const char* lines[] = {"C:\\PACK>dir /w", "", "[ART]   ZENTO.NFO   ANSIAPP.KLW", "", "C:\\PACK>appgen"};
    pc::SetTextAttr(0x07);
    for (const char* l : lines) pc::WriteLine(l);
    pc::GotoXY(9, 6);
    // A palette of the user's own: colour 13 a pale green.
    pc::OutPort(pc::kDacWriteIndex, 13);
    for (uint8_t v : {20, 60, 30}) pc::OutPort(pc::kDacData, v);
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < 768; ++i) palette[i] = Load(M().dac.rgb[i]);
    std::vector<std::string> before;
    for (int row = 1; row <= 25; ++row) before.push_back(Row(row));

    TypeWhenAsked({{' ', 57}, {27, 1}});
    ASSERT_EQ(RunProgram(&AppgenMain), 0);

    std::string credit = std::string(kCreditLine) + std::string(kCreditName);
    EXPECT_EQ(Row(1), credit + before[0].substr(credit.size()));
    for (size_t c = 1; c <= credit.size(); ++c) EXPECT_EQ(Attr(static_cast<int>(c), 1), 0x0D) << "column " << c;
    EXPECT_EQ(Attr(static_cast<int>(credit.size()) + 1, 1), 0x07);
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(Row(row), before[row - 1]) << "row " << row;
    EXPECT_EQ(pc::WhereX(), 9);
    EXPECT_EQ(pc::WhereY(), 5);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(Load(M().dac.rgb[i]), palette[i]) << "DAC byte " << i;
    EXPECT_EQ(M().video.cursorStart.load(), 0x06);
    EXPECT_EQ(M().video.cursorEnd.load(), 0x07);
}

}  // namespace
}  // namespace appgen
