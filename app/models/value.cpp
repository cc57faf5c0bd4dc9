/*
 * Implements the value tree of a stored document: timestamps, a map that is a list of pairs, and a
 * variant that holds one value. Keys are searched one after another, so a lookup costs more the
 * more keys a map has, and find() can stop at the first hit because the constructors and insert()
 * keep keys unique. Reading a Value as a type it does not hold gives that type's default instead
 * of an error, so code that must tell the two apart checks type() first.
 */
#include "value.h"

#include <QStringList>
#include <algorithm>
#include <utility>

Timestamp Timestamp::fromMicros(qint64 micros) {
    qint64 seconds = micros / 1000000;
    qint64 rest = micros % 1000000;
    // Division truncates towards zero, so a time before 1970 can leave a negative rest; a second
    // is borrowed to keep nanoseconds at 0 or above. For -1 microsecond this gives -1 seconds and
    // 999999000 nanoseconds, which toMicros() turns back into -1.
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    return {seconds, qint32(rest * 1000)};
}

qint64 Timestamp::toMicros() const {
    return seconds * 1000000 + nanoseconds / 1000;
}

ValueMap::ValueMap() = default;

ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries) {
    // Going through insert() gives a repeated key its first place and last value.
    for (const auto& [key, value] : entries)
        insert(key, value);
}

ValueMap::ValueMap(Entries entries)
    : m_entries(std::move(entries)) {
    // Text read from disk may repeat a key; comparing lengths first keeps the usual case cheap.
    for (qsizetype later = 1; later < m_entries.size(); ++later) {
        // as_const avoids detaching, so entries without repeats stay shared with the caller's
        // copy.
        const QString& key = std::as_const(m_entries)[later].first;
        for (qsizetype earlier = 0; earlier < later; ++earlier) {
            const QString& other = std::as_const(m_entries)[earlier].first;
            if (other.size() == key.size() && other == key) {
                m_entries[earlier].second = std::move(m_entries[later].second);
                // With a=1, b=2, a=3 the last entry overwrites the first and goes, leaving a=3,
                // b=2. The decrement makes the loop visit the entry that moved into the gap. `key`
                // and `other` must not be used after the removal.
                m_entries.remove(later--);
                break;
            }
        }
    }
}

void ValueMap::reserve(qsizetype size) {
    m_entries.reserve(size);
}

bool ValueMap::contains(const QString& key) const {
    return find(key) != nullptr;
}

// The pointer leads into the entries; an insert() or remove() on this map may invalidate it.
const Value* ValueMap::find(const QString& key) const {
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

Value ValueMap::value(const QString& key) const {
    const Value* found = find(key);
    return found ? *found : Value();
}

void ValueMap::insert(const QString& key, Value value) {
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

void ValueMap::remove(const QString& key) {
    // Asking first leaves the entries untouched, and still shared with other copies, when the key
    // is missing.
    if (contains(key))
        m_entries.removeIf([&](const auto& entry) { return entry.first == key; });
}

QStringList ValueMap::keys() const {
    QStringList out;
    out.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        out.append(entry.first);
    return out;
}

// Order counts: maps with the same pairs in a different order are not equal.
bool operator==(const ValueMap& a, const ValueMap& b) {
    return a.m_entries == b.m_entries;
}

Value::Value(bool b)
    : m_data(b) {}
// Widened so that an int and a qint64 of the same number have one type and compare equal.
Value::Value(int i)
    : m_data(qint64(i)) {}
Value::Value(qint64 i)
    : m_data(i) {}
// Without this overload a string literal would convert to bool rather than to QString.
Value::Value(const char* s)
    : m_data(QString::fromUtf8(s)) {}
Value::Value(QString s)
    : m_data(std::move(s)) {}
Value::Value(Timestamp t)
    : m_data(t) {}
// An empty list is stored as a null pointer without an allocation, yet its type is still Array.
Value::Value(ValueList list)
    : m_data(list.empty() ? nullptr : std::make_shared<const ValueList>(std::move(list))) {}
Value::Value(ValueMap map)
    : m_data(std::move(map)) {}

Value Value::serverTimestamp() {
    Value v;
    v.m_data = ServerTimestampMarker();
    return v;
}

// Returns a reference, so other types get a shared static empty string instead of a temporary.
const QString& Value::toString() const {
    static const QString none;
    const QString* held = std::get_if<QString>(&m_data);
    return held ? *held : none;
}

const ValueList& Value::toList() const {
    static const ValueList none;
    const List* held = std::get_if<List>(&m_data);
    // Two tests: whether a list is held at all, and whether its pointer is set, which it is not
    // for an empty list.
    return held && *held ? **held : none;
}

const ValueMap& Value::toMap() const {
    static const ValueMap none;
    const ValueMap* held = std::get_if<ValueMap>(&m_data);
    return held ? *held : none;
}

bool operator==(const Value& a, const Value& b) {
    // Lists are held by pointer: compare what they hold.
    if (a.type() == Value::Type::Array && b.type() == Value::Type::Array)
        return a.toList() == b.toList();
    return a.m_data == b.m_data;
}
