#pragma once

#include <cstdint>
#include <span>

// The emoji table compiled into the app at build time from the Unicode emoji test file
// and the CLDR English annotations (scripts/generate_emoji_data.py writes it). Every
// fully-qualified emoji is here, in the Unicode order, grouped by category.
namespace EmojiData {

inline constexpr int toneCount = 5; // light, medium-light, medium, medium-dark, dark

struct Record {
    const char* text;     // UTF-8, fully qualified; may be a sequence of code points
    const char* name;     // e.g. "waving hand: light skin tone"
    const char* keywords; // CLDR keywords separated by '|'; empty for skin-tone variants
    std::uint8_t group;
    bool toned; // carries a skin tone modifier
    // The same emoji in each skin tone (indices into records()), or -1 when it takes none.
    std::int16_t tones[toneCount];
};

struct Group {
    const char* name;
    int first; // index of the group's first record
    int count;
};

std::span<const Record> records();
std::span<const Group> groups();

} // namespace EmojiData
