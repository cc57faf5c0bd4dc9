#pragma once

#include <QList>
#include <QString>

// Read access to the compiled-in emoji table: texts, names, categories, skin tones and
// search. An emoji is named by its index in the table.
namespace EmojiCatalog {

enum class SkinTone { Neutral, Light, MediumLight, Medium, MediumDark, Dark };
inline constexpr int skinToneCount = 6; // with the neutral tone

int count();
QString text(int emoji);
QString name(int emoji);
// CLDR keywords (empty for skin-tone variants, which are found through their base).
QStringList keywords(int emoji);
int group(int emoji);
// Whether the emoji comes in the five skin tones.
bool takesSkinTone(int emoji);
// The emoji in `tone`; itself when it takes no skin tone or `tone` is neutral.
int withSkinTone(int emoji, SkinTone tone);
// The index of a fully-qualified emoji text, or -1.
int indexOf(const QString& text);

int groupCount();
QString groupName(int group);
// The emoji a person browses in a category: without the skin-tone variants.
const QList<int>& groupEmoji(int group);

// Emoji (without skin-tone variants) whose name or keywords hold every word of `query`
// as the start of a word, ignoring case and accents; name matches come first.
QList<int> search(const QString& query);

} // namespace EmojiCatalog
