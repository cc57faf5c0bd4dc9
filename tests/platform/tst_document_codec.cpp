/*
 * Checks the text form of stored documents in both directions: maps are encoded and compared byte
 * for byte, and JSON text is decoded and compared as values. In between, a batch of generated
 * documents goes through encode and decode with one shared cache. Damaged input comes from a data
 * table, and its rows must end in a DatabaseError with the code data-loss.
 */
#include <app/utils/errors.h>
#include <platform/documents/document_codec.h>

#include <QTest>
#include <vector>

// The stored text is what people read in the sqlite3 shell and what other versions of the
// program read back, so its exact form is checked here.
class TestDocumentCodec : public QObject {
    Q_OBJECT

private slots:
    void storedText() {
        const ValueMap document{{"title", "Trip \"north\""},
                                {"shared", false},
                                {"order", -3},
                                {"createdAt", Timestamp{1767225600, 500}},
                                {"dateStart", ValueMap{{"date", 1}, {"month", 0}, {"year", 2026}}},
                                {"todos", ValueList{}},
                                {"$ref", Value()}};
        // A plain key that starts with a dollar gets a second one, so $ref is written as $$ref; a
        // single dollar marks a tag such as $timestamp. The fields also have to come out in the
        // order they were listed.
        QCOMPARE(DocumentCodec::encode(document),
                 QByteArray(R"({"title":"Trip \"north\"","shared":false,"order":-3,)"
                            R"("createdAt":{"$timestamp":[1767225600,500]},)"
                            R"("dateStart":{"date":1,"month":0,"year":2026},"todos":[],)"
                            R"("$$ref":null})"));
    }

    void handWrittenJsonIsRead() {
        const ValueMap read = DocumentCodec::decode(
            " { \"a\" : [ 1 , \"\\u00e9\\ud83d\\ude00\" ] ,\n\t\"b\":{\"$timestamp\":[2,3]} } ");
        const ValueMap expected{{"a", ValueList{1, QStringLiteral("é😀")}}, {"b", Timestamp{2, 3}}};
        QVERIFY(read == expected);
    }

    // The strings that documents share are made once per decoding run: every document must
    // still get its own text, whatever the others held.
    void documentsDecodedTogetherKeepTheirOwnStrings() {
        DocumentCodec::DecodeCache cache;
        std::vector<ValueMap> written;
        std::vector<ValueMap> read;
        for (int i = 0; i < 2000; ++i) {
            // The short texts repeat with a period of 700: i = 0, 700 and 1400 all give "0", so
            // later documents bring strings that were already decoded with the same cache, as keys
            // and as values.
            const QString shortText = QString::number(i % 700, 36);
            // The long texts share their first 41 characters and differ only in the number behind
            // them.
            const QString longText = QString(41, QLatin1Char('x')) + QString::number(i);
            written.push_back({{shortText, i},
                               {"text", shortText},
                               {"é" + shortText, QString()},
                               {"long", longText},
                               {"nested", ValueMap{{"k" + shortText, ValueList{shortText}}}}});
            read.push_back(DocumentCodec::decode(DocumentCodec::encode(written.back()), &cache));
        }
        // Compared only after the last decode, so a string that a later document changed in an
        // earlier one would show.
        for (size_t i = 0; i < written.size(); ++i) {
            QVERIFY2(read[i] == written[i], DocumentCodec::encode(read[i]).constData());
            QCOMPARE(read[i].keys(), written[i].keys());
        }
    }

    void repeatedKeyKeepsItsPlaceAndTakesTheLastValue() {
        const ValueMap read = DocumentCodec::decode(R"({"a":1,"b":{"x":1,"x":2},"a":"last"})");
        QCOMPARE(read.keys(), (QStringList{"a", "b"}));
        QVERIFY(read == (ValueMap{{"a", "last"}, {"b", ValueMap{{"x", 2}}}}));
    }

    void damagedTextIsDataLoss_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray(R"({"a":[1,2)");
        QTest::newRow("not a map") << QByteArray("[1]");
        QTest::newRow("timestamp at the top") << QByteArray(R"({"$timestamp":[1,2]})");
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)");
        QTest::newRow("fraction") << QByteArray(R"({"a":1.5})");
        QTest::newRow("exponent") << QByteArray(R"({"a":1e3})");
        // 2^63, one more than the largest signed 64-bit integer.
        QTest::newRow("beyond int64") << QByteArray(R"({"a":9223372036854775808})");
        QTest::newRow("unknown tag") << QByteArray(R"({"a":{"$ref":"x"}})");
        QTest::newRow("tag after a key") << QByteArray(R"({"a":{"b":1,"$timestamp":[1,2]}})");
        // One billion is the first value out of range: nanoseconds end at 999999999.
        QTest::newRow("nanoseconds out of range")
            << QByteArray(R"({"a":{"$timestamp":[1,1000000000]}})");
        QTest::newRow("raw control character") << QByteArray("{\"a\":\"x\ny\"}");
        QTest::newRow("bad escape") << QByteArray(R"({"a":"\q"})");
        // The 200 brackets are closed properly, so only the depth can be the reason to refuse this
        // text.
        QTest::newRow("too deep") << QByteArray(R"({"a":)") + QByteArray(200, '[') +
                                         QByteArray(200, ']') + "}";
    }
    void damagedTextIsDataLoss() {
        QFETCH(QByteArray, json);
        try {
            DocumentCodec::decode(json);
            QFAIL("damaged text was read");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), QStringLiteral("data-loss"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDocumentCodec)
#include "tst_document_codec.moc"
