#pragma once
// A search text that repeats two letters with case forms and ends in '!', and a long run of those
// letters in their other case: at every other position of the run a candidate agrees with the
// text up to its end, so a search's anchored scan spends its budget there and gives up. For the
// tests of how a block is finished then, in each encoding.

#include <cstddef>
#include <string>

namespace TestSupport {

struct TSelfRepeatingLetters {
    std::wstring text;  // forty letters, then '!'
    std::wstring run;   // twenty thousand letters, in the other case
    static constexpr std::size_t kLetters = 40;
};

inline TSelfRepeatingLetters SelfRepeatingLetters()
{
    TSelfRepeatingLetters letters;
    for (std::size_t i = 0; i < TSelfRepeatingLetters::kLetters; ++i)
        letters.text += i % 2 ? L'\u00FC' : L'\u0448';
    letters.text += L'!';
    for (int i = 0; i < 20000; ++i)
        letters.run += i % 2 ? L'\u00DC' : L'\u0428';
    return letters;
}

}  // namespace TestSupport
