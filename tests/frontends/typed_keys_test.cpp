// The keys the window and the terminal keep beyond the BIOS buffer: a paste handed over whole
// and in order as the program takes keys, and the bound past which a paste loses its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/frontends/typed_keys.h"
#include "platform/keyboard.h"
#include "tests/support/machine_fixture.h"

namespace pc::frontends {
namespace {

class TypedKeysTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        typed = std::make_unique<TypedKeys>(M());
        M().hooks.keyTaken = [this] { typed->HandOver(); };
    }
    void TearDown() override { M().hooks.keyTaken = nullptr; }
    std::unique_ptr<TypedKeys> typed;
};

TEST_F(TypedKeysTest, APasteLongerThanTheBiosBufferArrivesWholeAndInOrder) {
    std::string paste;
    for (int i = 0; i < 500; ++i) paste += static_cast<char>('a' + i % 26);
    for (char c : paste) typed->Push({static_cast<uint8_t>(c), 30});
    typed->Push({0, 80});  // an extended key behind it keeps its place and its scan code
    EXPECT_EQ(M().keyboard.keys.size(), machine::kKeyBufferSlots);
    EXPECT_EQ(typed->Waiting(), 500 - machine::kKeyBufferSlots + 1);
    std::string got;
    for (size_t i = 0; i < paste.size(); ++i) got += static_cast<char>(pc::ReadKey());
    EXPECT_EQ(got, paste);
    EXPECT_EQ(pc::ReadKey(), 0);
    EXPECT_EQ(pc::ReadKey(), 80);
    EXPECT_FALSE(pc::KeyPressed());
    EXPECT_EQ(typed->Waiting(), 0u);
}

TEST_F(TypedKeysTest, AKeyTypedWhileAPasteWaitsComesAfterItAndTheBoundDropsTheRest) {
    for (size_t i = 0; i < machine::kKeyBufferSlots + kTypedKeysMax + 10; ++i) typed->Push({'x', 45});
    EXPECT_EQ(typed->Waiting(), kTypedKeysMax);
    typed->Drop();
    for (int i = 0; i < 20; ++i) typed->Push({'p', 25});
    EXPECT_EQ(pc::ReadKey(), 'x');  // the room it makes goes to the first key waiting
    typed->Push({'z', 44});
    std::string got;
    while (pc::KeyPressed()) got += static_cast<char>(pc::ReadKey());
    EXPECT_EQ(got, std::string(machine::kKeyBufferSlots - 1, 'x') + std::string(20, 'p') + "z");
}

}  // namespace
}  // namespace pc::frontends
