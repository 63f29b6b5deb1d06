// libarchive turns names into and out of the charset of the locale, and in the C locale it
// gives up on every name outside ASCII. While one of these lives, its thread borrows a UTF-8
// locale, so names are UTF-8 whatever locale the program runs in.
#pragma once
#include <locale.h>

namespace pc::machine {

class ThreadUtf8Locale {
public:
    ThreadUtf8Locale() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (utf8_) previous_ = uselocale(utf8_);
    }
    ~ThreadUtf8Locale() {
        if (!utf8_) return;
        uselocale(previous_);
        freelocale(utf8_);
    }
    ThreadUtf8Locale(const ThreadUtf8Locale&) = delete;
    ThreadUtf8Locale& operator=(const ThreadUtf8Locale&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

}  // namespace pc::machine
