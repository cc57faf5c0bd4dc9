/*
 * Compares the emoji table with the Unicode test file, then checks lookup, skin tones and search.
 * An emoji is known by its index in the table: indexOf() goes from text to index, while text(),
 * name() and group() lead back from it. Toned variants are entries of their own, which
 * withSkinTone() reaches from the base emoji and which groupEmoji() and search() leave out. The
 * first test needs the Unicode file on the machine; the others ask only the catalog.
 */
#include <app/ui/emoji/emoji_catalog.h>
#include <app/ui/emoji/emoji_data.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using EmojiCatalog::SkinTone;

namespace {

const QString emojiTestFile = QStringLiteral("/usr/share/unicode/emoji/emoji-test.txt");

// One "# group:" heading of the file with its emoji. The order of the texts matters, as the table
// is compared position by position.
struct FileGroup {
    QString name;
    QStringList texts; // fully-qualified, in file order
};

// Reads the Unicode test file independently of the generator.
QList<FileGroup> readTestFile() {
    QFile file(emojiTestFile);
    // An unreadable file gives an empty list, which the test reports as a missing file.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<FileGroup> groups;
    // Captures the hex codepoints in front of the semicolon, as in "1F44B 1F3FB ;
    // fully-qualified". Comments and lines marked unqualified, minimally-qualified or component do
    // not match.
    static const QRegularExpression line(QStringLiteral("^([0-9A-F ]+);\\s*fully-qualified\\s"));
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine());
        if (text.startsWith(QLatin1String("# group:"))) {
            // The prefix "# group:" is 8 characters long. Trimming removes the blank after it and
            // the line break at the end.
            groups.append({text.mid(8).trimmed(), {}});
            continue;
        }
        const auto match = line.match(text);
        if (!match.hasMatch())
            continue;
        QList<char32_t> codepoints;
        // "1F9D1 200D 1F4BB" becomes three codepoints and then one string. Empty parts are skipped
        // because the codepoints are padded with blanks up to the semicolon.
        for (const QString& hex : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            codepoints.append(hex.toUInt(nullptr, 16));
        // Relies on a group heading standing before the first emoji, since last() needs a
        // non-empty list.
        groups.last().texts.append(QString::fromUcs4(codepoints.constData(), codepoints.size()));
    }
    // The file's "Component" group has no fully-qualified entries. Left in, it would upset the
    // group count and the comparison by position.
    groups.removeIf([](const FileGroup& g) { return g.texts.isEmpty(); });
    return groups;
}

// Looks for the skin tone modifiers U+1F3FB to U+1F3FF. They take two UTF-16 units each, so the
// text is converted to whole codepoints before comparing.
bool hasToneModifier(const QString& text) {
    const auto codepoints = text.toUcs4();
    return std::any_of(codepoints.begin(), codepoints.end(),
                       [](char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; });
}

QStringList textsOf(const QList<int>& emoji) {
    QStringList texts;
    for (int e : emoji)
        texts.append(EmojiCatalog::text(e));
    return texts;
}

} // namespace

class TestEmojiCatalog : public QObject {
    Q_OBJECT

private slots:
    void holdsEveryFullyQualifiedEmojiByGroupInFileOrder() {
        const QList<FileGroup> file = readTestFile();
        QVERIFY2(!file.isEmpty(), "the Unicode emoji test file is missing");
        // A failed QCOMPARE leaves the test, so this check also keeps the index g within both
        // lists in the loop below. The count check in the loop does the same for the emoji of a
        // group.
        QCOMPARE(EmojiCatalog::groupCount(), file.size());
        int total = 0;
        for (int g = 0; g < file.size(); ++g) {
            // A group is one unbroken run of the table: its emoji have the indexes first to first
            // + count - 1.
            const auto& group = EmojiData::groups()[size_t(g)];
            QCOMPARE(EmojiCatalog::groupName(g), file[g].name);
            QCOMPARE(group.count, file[g].texts.size());
            for (int i = 0; i < group.count; ++i)
                QCOMPARE(EmojiCatalog::text(group.first + i), file[g].texts[i]);
            total += group.count;
        }
        // The groups together make up the whole table, with no entry outside them.
        QCOMPARE(EmojiCatalog::count(), total);
        // A lower bound, so that a shortened file and an equally shortened table do not pass by
        // agreeing.
        QVERIFY(total > 3600);
    }

    void findsSequencesAndFlags_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::newRow("zwj sequence")
            << QStringLiteral("🧑‍💻") << QStringLiteral("technologist")
            << QStringLiteral("People & Body");
        // Here a variation selector, U+FE0F, stands before the joiner. Lookup is by the exact
        // text, so it has to be part of it.
        QTest::newRow("zwj with variation selector")
            << QStringLiteral("❤️‍🔥") << QStringLiteral("heart on fire")
            << QStringLiteral("Smileys & Emotion");
        QTest::newRow("regional flag")
            << QStringLiteral("🇩🇪") << QStringLiteral("flag: Germany") << QStringLiteral("Flags");
        // A black flag followed by invisible tag characters that spell the region. They are easily
        // lost when this literal is edited.
        QTest::newRow("subdivision flag")
            << QStringLiteral("🏴󠁧󠁢󠁳󠁣󠁴󠁿") << QStringLiteral("flag: Scotland")
            << QStringLiteral("Flags");
        QTest::newRow("keycap") << QStringLiteral("#️⃣") << QStringLiteral("keycap: #")
                                << QStringLiteral("Symbols");
    }

    void findsSequencesAndFlags() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, group);
        const int emoji = EmojiCatalog::indexOf(text);
        QVERIFY(emoji >= 0);
        QCOMPARE(EmojiCatalog::name(emoji), name);
        QCOMPARE(EmojiCatalog::groupName(EmojiCatalog::group(emoji)), group);
        // Finds the emoji in the browsing list of its own group, which checks that group() and
        // groupEmoji() agree.
        QVERIFY(EmojiCatalog::groupEmoji(EmojiCatalog::group(emoji)).contains(emoji));
    }

    // The tones count six with the neutral one. The loop casts 0 to 5 to SkinTone, so the expected
    // texts have to stand in the order of the enum.
    void waving_hand_comes_in_five_skin_tones() {
        const int hand = EmojiCatalog::indexOf(QStringLiteral("👋"));
        QVERIFY(EmojiCatalog::takesSkinTone(hand));
        const QStringList expected = {QStringLiteral("👋"),        QStringLiteral("👋🏻"),
                                      QStringLiteral("👋🏼"), QStringLiteral("👋🏽"),
                                      QStringLiteral("👋🏾"), QStringLiteral("👋🏿")};
        for (int tone = 0; tone < EmojiCatalog::skinToneCount; ++tone)
            QCOMPARE(EmojiCatalog::text(EmojiCatalog::withSkinTone(hand, SkinTone(tone))),
                     expected[tone]);
        QCOMPARE(EmojiCatalog::name(EmojiCatalog::withSkinTone(hand, SkinTone::Dark)),
                 QStringLiteral("waving hand: dark skin tone"));
    }

    void skinTonesOfSequences_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("toned");
        // The tone goes inside the sequence, not at its end.
        QTest::newRow("person sequence") << QStringLiteral("🧑‍💻") << int(SkinTone::Medium)
                                         << QStringLiteral("🧑🏽‍💻");
        // The sequence holds two persons, and the modifier has to follow each of them.
        QTest::newRow("two people share the tone")
            << QStringLiteral("🧑‍🤝‍🧑") << int(SkinTone::Light)
            << QStringLiteral("🧑🏻‍🤝‍🧑🏻");
        // The base is U+261D U+FE0F. The tone takes the selector's place, giving U+261D U+1F3FE;
        // keeping both would be a different text.
        QTest::newRow("selector dropped by the tone")
            << QStringLiteral("☝️") << int(SkinTone::MediumDark) << QStringLiteral("☝🏾");
        // An emoji without tones comes back unchanged, so callers can apply the chosen tone to any
        // emoji without asking first.
        QTest::newRow("no tone for a face")
            << QStringLiteral("😀") << int(SkinTone::Dark) << QStringLiteral("😀");
        QTest::newRow("neutral keeps the base")
            << QStringLiteral("👍") << int(SkinTone::Neutral) << QStringLiteral("👍");
    }

    void skinTonesOfSequences() {
        QFETCH(QString, base);
        QFETCH(int, tone);
        QFETCH(QString, toned);
        const int emoji = EmojiCatalog::indexOf(base);
        QVERIFY(emoji >= 0);
        QCOMPARE(EmojiCatalog::text(EmojiCatalog::withSkinTone(emoji, SkinTone(tone))), toned);
    }

    void browsingShowsEachEmojiOnceWithoutToneVariants() {
        QSet<int> seen;
        for (int g = 0; g < EmojiCatalog::groupCount(); ++g)
            for (int emoji : EmojiCatalog::groupEmoji(g)) {
                // Names the emoji on failure, as the index alone would say little.
                QVERIFY2(!hasToneModifier(EmojiCatalog::text(emoji)),
                         qPrintable(EmojiCatalog::name(emoji)));
                QVERIFY(!seen.contains(emoji));
                seen.insert(emoji);
            }
        // Without a minimum, an empty browsing list would pass the loop unchecked.
        QVERIFY(seen.size() > 1800);
        QCOMPARE(EmojiCatalog::groupEmoji(0).first(), EmojiCatalog::indexOf(QStringLiteral("😀")));
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("included");
        QTest::addColumn<QStringList>("excluded");
        // 🙂 is "slightly smiling face": it has "face" but not "grinning".
        QTest::newRow("by name") << QStringLiteral("grinning face")
                                 << QStringList{QStringLiteral("😀"), QStringLiteral("😃")}
                                 << QStringList{QStringLiteral("🙂")};
        // "smile" is only a CLDR keyword of 😃 ("grinning face with big eyes").
        QTest::newRow("by keyword only")
            << QStringLiteral("smile") << QStringList{QStringLiteral("😃"), QStringLiteral("😄")}
            << QStringList{QStringLiteral("😢")};
        QTest::newRow("ignores case")
            << QStringLiteral("ROCKET") << QStringList{QStringLiteral("🚀")} << QStringList{};
        // The excluded emoji each match one of the two words: a red heart and a green apple.
        QTest::newRow("every word must match")
            << QStringLiteral("green heart") << QStringList{QStringLiteral("💚")}
            << QStringList{QStringLiteral("❤️"), QStringLiteral("🍏")};
        // A query word may be the beginning of a word, so "rock" finds both the rocket and the
        // rock.
        QTest::newRow("word starts")
            << QStringLiteral("rock") << QStringList{QStringLiteral("🚀"), QStringLiteral("🪨")}
            << QStringList{};
        QTest::newRow("accents ignored") << QStringLiteral("cote d'ivoire")
                                         << QStringList{QStringLiteral("🇨🇮")} << QStringList{};
        // The toned hand's name also starts with "waving hand", so it has to be left out as a
        // variant, not by its name.
        QTest::newRow("no tone variants")
            << QStringLiteral("waving hand") << QStringList{QStringLiteral("👋")}
            << QStringList{QStringLiteral("👋🏽")};
    }

    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, included);
        QFETCH(QStringList, excluded);
        const QStringList found = textsOf(EmojiCatalog::search(query));
        for (const QString& text : included)
            QVERIFY2(found.contains(text), qPrintable(text));
        for (const QString& text : excluded)
            QVERIFY2(!found.contains(text), qPrintable(text));
    }

    void searchPutsNameMatchesFirst() {
        // "smil" starts a word of the name of 😊 but only a keyword ("smile") of 😃.
        const QStringList found = textsOf(EmojiCatalog::search(QStringLiteral("smil")));
        QVERIFY(found.contains(QStringLiteral("😊")));
        QVERIFY(found.contains(QStringLiteral("😃")));
        // indexOf() gives -1 for a missing text, which would pass this comparison; the checks
        // above rule that out.
        QVERIFY(found.indexOf(QStringLiteral("😊")) < found.indexOf(QStringLiteral("😃")));
    }

    void emptyOrUnknownQueriesFindNothing_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        // A query without words has to find nothing. "Every word matches" would otherwise hold for
        // the whole table.
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("punctuation") << QStringLiteral("'; --");
        QTest::newRow("unknown word") << QStringLiteral("xylophonezz");
    }

    void emptyOrUnknownQueriesFindNothing() {
        QFETCH(QString, query);
        QVERIFY(EmojiCatalog::search(query).isEmpty());
    }

    void unknownTextsAreNotEmoji() {
        QCOMPARE(EmojiCatalog::indexOf(QStringLiteral("a")), -1);
        QCOMPARE(EmojiCatalog::indexOf(QString()), -1);
        // The unqualified form is not in the table; the fully-qualified one is.
        QCOMPARE(EmojiCatalog::indexOf(QStringLiteral("☺")), -1);
        QVERIFY(EmojiCatalog::indexOf(QStringLiteral("☺️")) >= 0);
    }
};

// The catalog deals in text and indexes only, so no display or font is needed.
QTEST_GUILESS_MAIN(TestEmojiCatalog)
#include "tst_emoji_catalog.moc"
