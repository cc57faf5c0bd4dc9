/*
 * Turns a document into JSON text and back, in one recursive pass each way. Encoder appends to a
 * single byte array; Decoder moves a pointer over the text and throws where it cannot go on. Both
 * count the document's own map as depth 1 and add one per level, so they agree on which values are
 * too deep. Decoder draws on a DecodeCache, which a caller can pass to many decode() calls, for
 * short strings and for one entry buffer per depth. indexKey() works on values directly, without
 * the JSON text.
 */
#include "document_codec.h"

#include <app/utils/errors.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace DocumentCodec {
namespace {

constexpr char tagPrefix = '$';
constexpr QByteArrayView timestampTag = "$timestamp";
constexpr qint32 nanosPerSecond = 1'000'000'000;

[[noreturn]] void refuse(const QString& why) {
    throw DatabaseError(QStringLiteral("invalid-argument"), why);
}

class Encoder {
public:
    QByteArray take() { return std::move(m_out); }

    void map(const ValueMap& map, int depth) {
        m_out += '{';
        bool first = true;
        for (const auto& [key, value] : map.entries()) {
            if (!first)
                m_out += ',';
            first = false;
            // A key "$a" is written as "$$a"; Decoder's map() takes the extra "$" off again.
            string(key, key.startsWith(QLatin1Char(tagPrefix)));
            m_out += ':';
            this->value(value, depth + 1);
        }
        m_out += '}';
    }

    void value(const Value& value, int depth) {
        // Scalars count as a level too: in {"a":[1]} the list is at depth 2 and the 1 at depth 3.
        // An empty list at depth 100 passes, one with an element does not.
        if (depth > maxDepth)
            refuse(QStringLiteral("A value is nested deeper than %1 levels.").arg(maxDepth));
        switch (value.type()) {
        case Value::Type::Null:
            m_out += "null";
            return;
        case Value::Type::Bool:
            m_out += value.toBool() ? "true" : "false";
            return;
        case Value::Type::Integer:
            integer(value.toInteger());
            return;
        case Value::Type::String:
            string(value.toString(), false);
            return;
        case Value::Type::Timestamp:
            timestamp(value.toTimestamp());
            return;
        case Value::Type::Array:
            array(value.toList(), depth);
            return;
        case Value::Type::Map:
            map(value.toMap(), depth);
            return;
        case Value::Type::ServerTimestamp:
            refuse(QStringLiteral("A server timestamp marker cannot be stored as it is."));
        }
    }

private:
    void array(const ValueList& list, int depth) {
        m_out += '[';
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0)
                m_out += ',';
            value(list[i], depth + 1);
        }
        m_out += ']';
    }

    void timestamp(Timestamp t) {
        if (t.nanoseconds < 0 || t.nanoseconds >= nanosPerSecond)
            refuse(QStringLiteral("A timestamp has %1 nanoseconds.").arg(t.nanoseconds));
        m_out += "{\"";
        m_out += timestampTag;
        m_out += "\":[";
        integer(t.seconds);
        m_out += ',';
        integer(t.nanoseconds);
        m_out += "]}";
    }

    void integer(qint64 i) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters. std::to_chars adds
        // no terminator, so the length comes from the returned end.
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, i).ptr;
        m_out.append(buffer, end - buffer);
    }

    // UTF-8 with JSON escapes; a lone surrogate stays a \u escape so it reads back as it was.
    void string(QStringView s, bool escapeTag) {
        m_out += '"';
        if (escapeTag)
            m_out += tagPrefix;
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i].unicode();
            // An é (0xE9) takes the two-byte branch and becomes C3 A9. The pair test must come
            // before the lone-surrogate test, and its ++i steps over the low half so that it is
            // not written a second time.
            if (c < 0x80)
                ascii(char(c));
            else if (c < 0x800)
                bytes({char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))});
            else if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate())
                codePoint(QChar::surrogateToUcs4(c, s[++i].unicode()));
            else if (QChar::isSurrogate(c))
                unicodeEscape(c);
            else
                bytes({char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                       char(0x80 | (c & 0x3F))});
        }
        m_out += '"';
    }

    void ascii(char c) {
        switch (c) {
        case '"':
            m_out += "\\\"";
            return;
        case '\\':
            m_out += "\\\\";
            return;
        case '\n':
            m_out += "\\n";
            return;
        case '\r':
            m_out += "\\r";
            return;
        case '\t':
            m_out += "\\t";
            return;
        default:
            if (uchar(c) < 0x20)
                unicodeEscape(char16_t(c));
            else
                m_out += c;
        }
    }

    void codePoint(char32_t c) {
        bytes({char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
               char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))});
    }

    void unicodeEscape(char16_t c) {
        static constexpr char hex[] = "0123456789abcdef";
        bytes({'\\', 'u', hex[c >> 12], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF], hex[c & 0xF]});
    }

    void bytes(std::initializer_list<char> chars) { m_out.append(chars.begin(), chars.size()); }

    QByteArray m_out;
};

// The bytes that end a run of plain text inside a JSON string.
constexpr std::array<bool, 256> stopsPlainText = [] {
    // Bytes from 0x80 up stay false, so multi-byte characters are passed over as plain text.
    // Control characters stop the run so that string() can refuse them.
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[size_t(c)] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}();

// Neither the text nor the cache is owned: both must outlive the Decoder. m_p only moves forward,
// and fail() reports its distance from m_begin.
class Decoder {
public:
    Decoder(QByteArrayView json, DecodeCache& cache)
        : m_cache(cache)
        , m_begin(json.data())
        , m_p(json.data())
        , m_end(json.data() + json.size()) {}

    ValueMap document() {
        expect('{');
        if (atTag())
            fail("the document is a timestamp, not a map");
        ValueMap document = map(1);
        skipSpace();
        if (m_p != m_end)
            fail("text follows the document");
        return document;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw DatabaseError(
            QStringLiteral("data-loss"),
            QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(m_p - m_begin));
    }

    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // At the end of the text this gives '\0', which equals none of the expected characters, so
    // callers need no bounds check of their own.
    char peek() const { return m_p == m_end ? '\0' : *m_p; }

    void expect(char c) {
        skipSpace();
        if (peek() != c)
            fail("unexpected character");
        ++m_p;
    }

    bool consume(char c) {
        skipSpace();
        if (peek() != c)
            return false;
        ++m_p;
        return true;
    }

    Value value(int depth) {
        if (depth > maxDepth)
            fail("too deeply nested");
        skipSpace();
        switch (peek()) {
        case '{':
            ++m_p;
            return object(depth);
        case '[':
            ++m_p;
            return array(depth);
        case '"':
            ++m_p;
            return string();
        case 'n':
            literal("null");
            return Value();
        case 't':
            literal("true");
            return Value(true);
        case 'f':
            literal("false");
            return Value(false);
        default:
            return Value(integer());
        }
    }

    // After '{': a tagged value, or a map.
    Value object(int depth) { return atTag() ? tagged() : Value(map(depth)); }

    // One "$" marks a tag, two an escaped key: "$timestamp" is a tag, "$$a" is not. Only white
    // space is consumed, so tagged() or map() still finds the opening quote.
    bool atTag() {
        skipSpace();
        return m_end - m_p >= 3 && m_p[0] == '"' && m_p[1] == tagPrefix && m_p[2] != tagPrefix;
    }

    // After '{'. The entries are gathered first, so that the map is allocated at its size.
    ValueMap map(int depth) {
        // Each depth has its own buffer, so a nested map filled through value(depth + 1) leaves
        // this one alone. The clear() is needed because a decode that threw may have left entries
        // behind in a shared cache.
        auto& entries = m_cache.entriesAt(depth);
        entries.clear();
        if (consume('}'))
            return ValueMap();
        do {
            expect('"');
            // Read before string() consumes the key. A tag is accepted only as the first key,
            // where atTag() catches it, so a single "$" here is an error, while "$$a" becomes
            // "$a".
            const bool tagLike = peek() == tagPrefix;
            QString key = string();
            if (tagLike) {
                if (!key.startsWith(QLatin1String("$$")))
                    fail("a tag among the keys of a map");
                key.remove(0, 1);
            }
            expect(':');
            Value element = value(depth + 1);
            entries.emplace_back(std::move(key), std::move(element));
        } while (consume(','));
        expect('}');
        ValueMap::Entries taken(std::make_move_iterator(entries.begin()),
                                std::make_move_iterator(entries.end()));
        entries.clear();
        return ValueMap(std::move(taken));
    }

    // Called once atTag() has said yes. The closing '}' must come right after the two numbers, so
    // a tagged object with a second key is refused.
    Value tagged() {
        expect('"');
        if (string() != QLatin1String(timestampTag.data(), timestampTag.size()))
            fail("unknown tag");
        expect(':');
        expect('[');
        const qint64 seconds = integer();
        expect(',');
        const qint64 nanos = integer();
        expect(']');
        expect('}');
        // Checked while still 64 bits wide: 4294967296 would become 0 in the cast to qint32 and
        // pass.
        if (nanos < 0 || nanos >= nanosPerSecond)
            fail("timestamp nanoseconds out of range");
        return Value(Timestamp{seconds, qint32(nanos)});
    }

    Value array(int depth) {
        ValueList list;
        if (consume(']'))
            return Value(std::move(list));
        do
            list.push_back(value(depth + 1));
        while (consume(','));
        expect(']');
        return Value(std::move(list));
    }

    // After the opening quote.
    QString string() {
        QString out;
        const char* run = m_p;
        while (true) {
            while (m_p != m_end && !stopsPlainText[uchar(*m_p)])
                ++m_p;
            if (m_p == m_end)
                fail("unterminated string");
            const char c = *m_p;
            if (c == '"') {
                // An escape adds a character to out, so an empty out means that the string had
                // none and is one run from quote to quote. Only such strings go through the cache.
                if (out.isEmpty())
                    out = m_cache.string(QByteArrayView(run, m_p - run));
                else
                    appendUtf8(out, run);
                ++m_p;
                return out;
            }
            if (c != '\\')
                fail("control character in string");
            appendUtf8(out, run);
            ++m_p;
            out += escape();
            run = m_p;
        }
    }

    void appendUtf8(QString& out, const char* run) const {
        if (m_p == run)
            return;
        if (out.isEmpty())
            out = QString::fromUtf8(run, m_p - run);
        else
            out += QString::fromUtf8(run, m_p - run);
    }

    // After the backslash.
    QChar escape() {
        if (m_p == m_end)
            fail("unterminated escape");
        const char c = *m_p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            return QLatin1Char(c);
        case 'b':
            return u'\b';
        case 'f':
            return u'\f';
        case 'n':
            return u'\n';
        case 'r':
            return u'\r';
        case 't':
            return u'\t';
        case 'u':
            return hexUnit();
        default:
            fail("unknown escape");
        }
    }

    // The four hex digits of a \u escape: one UTF-16 unit, a surrogate half included.
    QChar hexUnit() {
        if (m_end - m_p < 4)
            fail("short \\u escape");
        unsigned unit = 0;
        auto [end, error] = std::from_chars(m_p, m_p + 4, unit, 16);
        // The end is compared because from_chars stops quietly at the first non-digit: 12g4 would
        // otherwise be read as 0x12. A surrogate pair written as two escapes joins up again as
        // neighbours in the string.
        if (error != std::errc() || end != m_p + 4)
            fail("bad \\u escape");
        m_p = end;
        return QChar(char16_t(unit));
    }

    qint64 integer() {
        skipSpace();
        qint64 i = 0;
        auto [end, error] = std::from_chars(m_p, m_end, i);
        if (error == std::errc::result_out_of_range)
            fail("integer out of the 64-bit range");
        if (error != std::errc())
            fail("unexpected character");
        m_p = end;
        const char next = peek();
        if (next == '.' || next == 'e' || next == 'E')
            fail("a number with a fraction or an exponent");
        return i;
    }

    void literal(const char* word) {
        const QByteArrayView expected(word);
        // Only the start is compared: for nullx the x is refused by the caller, which expects a
        // comma or a closing bracket next.
        if (QByteArrayView(m_p, m_end - m_p).startsWith(expected))
            m_p += expected.size();
        else
            fail("unexpected character");
    }

    DecodeCache& m_cache;
    const char* m_begin;
    const char* m_p;
    const char* m_end;
};

} // namespace

QByteArray encode(const ValueMap& document) {
    Encoder encoder;
    encoder.map(document, 1);
    return encoder.take();
}

// Decoding writes to the cache, so two threads must not use the same one at once. Without one, a
// local cache serves this call alone.
ValueMap decode(QByteArrayView json, DecodeCache* cache) {
    if (cache)
        return Decoder(json, *cache).document();
    DecodeCache own;
    return Decoder(json, own).document();
}

// Depths 1 to maxDepth serve as indexes: document() starts at 1, and value() refuses deeper ones
// before map() asks for a buffer.
DecodeCache::DecodeCache()
    : m_entries(size_t(maxDepth) + 2) {}

// From the length and the first and last eight bytes (the strings are short): a clash only
// costs a fresh string.
size_t DecodeCache::slotOf(QByteArrayView utf8) {
    constexpr quint64 odd = 0x9E3779B97F4A7C15ull;
    const qsizetype n = utf8.size();
    quint64 head = 0;
    quint64 tail = 0;
    // For lengths 8 to 15 head and tail overlap, which does no harm. Shorter strings are packed
    // whole into head: "id" gives 0x6964.
    if (n >= 8) {
        std::memcpy(&head, utf8.data(), 8);
        std::memcpy(&tail, utf8.data() + n - 8, 8);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            head = head << 8 | uchar(utf8[i]);
    }
    const quint64 hash = ((head * odd) ^ tail ^ quint64(n)) * odd;
    // The top byte is taken because multiplication carries the influence of low bits upwards. It
    // is at most 255, so a slotCount above 256 would leave slots unused.
    return size_t(hash >> 56) % slotCount;
}

QString DecodeCache::string(QByteArrayView utf8) {
    const qsizetype n = utf8.size();
    // A size of 0 marks an unused slot, so the empty string stays out of the cache, as does one
    // too long for the slot's 40 bytes.
    if (n == 0 || n > Slot::longest)
        return QString::fromUtf8(utf8);
    Slot& slot = m_slots[slotOf(utf8)];
    // The size is compared first: it differs for an unused slot, whose bytes were never set.
    if (slot.size != n || std::memcmp(slot.utf8, utf8.data(), size_t(n)) != 0) {
        // The bytes are kept inline: a string seen once costs one allocation, as uncached.
        std::memcpy(slot.utf8, utf8.data(), size_t(n));
        slot.size = quint8(n);
        slot.string = QString::fromUtf8(utf8);
    }
    // QString shares its data, so this copy allocates no new text, and refilling the slot later
    // does not change strings already handed out.
    return slot.string;
}

std::optional<IndexKey> indexKey(const Value& value) {
    switch (value.type()) {
    case Value::Type::Null:
        return IndexKey{IndexKey::Null, qint64(0)};
    case Value::Type::Bool:
        // The type keeps true apart from the integer 1, as both have the key 1.
        return IndexKey{IndexKey::Bool, qint64(value.toBool())};
    case Value::Type::Integer:
        return IndexKey{IndexKey::Integer, value.toInteger()};
    case Value::Type::String:
        return IndexKey{IndexKey::String, value.toString().toStdString()};
    case Value::Type::Timestamp: {
        const Timestamp t = value.toTimestamp();
        // Fit for equality only, not for ordering: as text, 5.10 sorts before 5.9.
        return IndexKey{IndexKey::Timestamp,
                        std::to_string(t.seconds) + '.' + std::to_string(t.nanoseconds)};
    }
    case Value::Type::Array:
    case Value::Type::Map:
        return std::nullopt;
    case Value::Type::ServerTimestamp:
        break;
    }
    refuse(QStringLiteral("A server timestamp marker cannot be compared."));
}

} // namespace DocumentCodec
