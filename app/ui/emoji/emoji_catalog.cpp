/*
 * Answers lookups and searches over a fixed emoji table, with table indexes as the common
 * currency. The derived structures (the text lookup, the browsable lists and the search index) are
 * each built on first use and then kept for the life of the program. Search folds the query in the
 * same way as the indexed names and keywords, so the two can be compared as plain text.
 */
#include "emoji_catalog.h"

#include <app/ui/emoji/emoji_data.h>

#include <QHash>
#include <algorithm>

namespace EmojiCatalog {
namespace {

// No range check: the index must lie between 0 and count() - 1, so the -1 from indexOf must not
// get here.
const EmojiData::Record& record(int emoji) {
    return EmojiData::records()[size_t(emoji)];
}

// Lower case, accents removed, every run of other characters one space, with a leading
// space so that " word" finds a word start.
QString fold(const QString& text) {
    // Form KD splits an accented letter into the letter and a combining mark, which the loop then
    // drops: "Café-au-lait" becomes " cafe au lait".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString folded(1, QLatin1Char(' '));
    folded.reserve(decomposed.size() + 2);
    for (QChar c : decomposed) {
        if (c.isLetterOrNumber())
            folded.append(c);
        else if (c.category() != QChar::Mark_NonSpacing && !folded.endsWith(QLatin1Char(' ')))
            folded.append(QLatin1Char(' '));
    }
    return folded;
}

struct SearchEntry {
    int emoji;
    QString name;     // folded
    QString keywords; // folded
};

// Built from the browsable lists, so results follow category order and leave out skin-tone
// variants.
const QList<SearchEntry>& searchIndex() {
    static const QList<SearchEntry> index = [] {
        QList<SearchEntry> entries;
        for (int g = 0; g < groupCount(); ++g)
            for (int emoji : groupEmoji(g))
                entries.append(
                    {emoji, fold(name(emoji)), fold(QString::fromUtf8(record(emoji).keywords))});
        return entries;
    }();
    return index;
}

// The added space ties a match to a word start: "cat" is found in " cat face" but not in "
// bobcat".
bool holdsAll(const QString& haystack, const QStringList& words) {
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return haystack.contains(QLatin1Char(' ') + word);
    });
}

} // namespace

int count() {
    return int(EmojiData::records().size());
}

QString text(int emoji) {
    return QString::fromUtf8(record(emoji).text);
}

QString name(int emoji) {
    return QString::fromUtf8(record(emoji).name);
}

QStringList keywords(int emoji) {
    const QString joined = QString::fromUtf8(record(emoji).keywords);
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('|'));
}

int group(int emoji) {
    return record(emoji).group;
}

bool takesSkinTone(int emoji) {
    // A negative first entry marks an emoji without tones.
    return record(emoji).tones[0] >= 0;
}

int withSkinTone(int emoji, SkinTone tone) {
    if (tone == SkinTone::Neutral || !takesSkinTone(emoji))
        return emoji;
    // Neutral has no entry in the array, so Light (1) reads tones[0] and Dark (5) reads tones[4].
    return record(emoji).tones[int(tone) - 1];
}

int indexOf(const QString& text) {
    static const QHash<QString, int> byText = [] {
        QHash<QString, int> map;
        map.reserve(count());
        // The namespace is spelled out because the parameter `text` hides the function here.
        for (int i = 0; i < count(); ++i)
            map.insert(EmojiCatalog::text(i), i);
        return map;
    }();
    return byText.value(text, -1);
}

int groupCount() {
    return int(EmojiData::groups().size());
}

QString groupName(int group) {
    return QString::fromUtf8(EmojiData::groups()[size_t(group)].name);
}

// The reference stays valid, as the lists are static; `group` must be below groupCount().
const QList<int>& groupEmoji(int group) {
    static const QList<QList<int>> browsable = [] {
        QList<QList<int>> lists;
        for (const auto& g : EmojiData::groups()) {
            QList<int> list;
            for (int i = g.first; i < g.first + g.count; ++i)
                if (!record(i).toned)
                    list.append(i);
            lists.append(list);
        }
        return lists;
    }();
    return browsable[group];
}

QList<int> search(const QString& query) {
    // A query of only spaces or punctuation folds to no words and finds nothing.
    const QStringList words = fold(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    QList<int> byName, byKeyword;
    for (const auto& entry : searchIndex()) {
        if (holdsAll(entry.name, words))
            byName.append(entry.emoji);
        else if (holdsAll(entry.name + entry.keywords, words))
            byKeyword.append(entry.emoji);
    }
    return byName + byKeyword;
}

} // namespace EmojiCatalog
