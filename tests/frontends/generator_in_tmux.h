// The generator driven in a tmux pane, for the end-to-end tests that fill in an application.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/frontends/tmux_pane.h"

namespace pc::frontends {

// Sends the key, a few tenths of a second apart, until the pane shows the text; gives whether
// it did.
inline bool PressUntil(Tmux& tmux, const std::string& key, const std::string& text, int most) {
    for (int i = 0; i < most && tmux.Screen().find(text) == std::string::npos; ++i) {
        tmux.Keys(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return tmux.WaitFor(text, 2);
}

// Opens the programmer's application from the menu: its intro page, then General Info.
inline void OpenTheProgrammersApplication(Tmux& tmux) {
    tmux.Keys("p");
    ASSERT_TRUE(tmux.WaitFor("programmer application")) << "the intro page\n" << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tmux.Keys("Space");
}

// Answers General Info with a name and the abbreviation jdx, every other answer empty, up to
// the programmer's own questions. The keyboard holds 15 keys: each answer is waited for before
// the next keys.
inline void AnswerTheGeneralInfo(Tmux& tmux) {
    ASSERT_TRUE(tmux.WaitFor("Question [1 ] of [17]")) << tmux.Screen();
    tmux.Literal("Jana Dvorak");
    ASSERT_TRUE(tmux.WaitFor("Jana Dvorak")) << tmux.Screen();
    tmux.Keys("Down Down");
    ASSERT_TRUE(tmux.WaitFor("Question [3 ] of [17]")) << tmux.Screen();
    tmux.Literal("jdx");
    ASSERT_TRUE(tmux.WaitFor("jdx")) << tmux.Screen();
    ASSERT_TRUE(PressUntil(tmux, "Down", "Question [17] of [17]", 20)) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("of [9 ]")) << "the programmer's own questions\n" << tmux.Screen();
}

}  // namespace pc::frontends
