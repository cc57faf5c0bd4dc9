/*
 * Holds typed values and a string-keyed map with copy-on-write storage. A Value keeps its type tag
 * beside one member per kind, and lists and maps sit behind shared pointers to const, so copying a
 * Value never copies their elements. ValueMap reads through entries() and writes through
 * mutableEntries(), which splits shared storage before a change.
 */
#include "value.h"

#include <QStringList>
#include <algorithm>

// Division truncates toward zero, so a negative remainder is moved up into 0..999999 and a second
// is borrowed. -1 gives seconds 0 and rest -1, then seconds -1 and 999999000 nanoseconds;
// toMicros() turns that back into -1.
Timestamp Timestamp::fromMicros(qint64 micros) {
    qint64 seconds = micros / 1000000;
    qint64 rest = micros % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    return {seconds, qint32(rest * 1000)};
}

qint64 Timestamp::toMicros() const {
    return seconds * 1000000 + nanoseconds / 1000;
}

ValueMap::ValueMap(std::initializer_list<std::pair<QString, Value>> entries) {
    for (const auto& [key, value] : entries)
        insert(key, value);
}

const std::vector<std::pair<QString, Value>>& ValueMap::entries() const {
    static const Entries none;
    return m_entries ? *m_entries : none;
}

// A writer must come through here, or its change would show in every map that shares the vector.
ValueMap::Entries& ValueMap::mutableEntries() {
    if (!m_entries)
        m_entries = std::make_shared<Entries>();
    else if (m_entries.use_count() > 1)
        m_entries = std::make_shared<Entries>(*m_entries);
    return *m_entries;
}

bool ValueMap::contains(const QString& key) const {
    return find(key) != nullptr;
}

// Scans linearly. The pointer aims into the shared vector, so don't keep it across an insert or
// remove on this map.
const Value* ValueMap::find(const QString& key) const {
    const Entries& all = entries();
    auto it =
        std::find_if(all.begin(), all.end(), [&](const auto& entry) { return entry.first == key; });
    return it == all.end() ? nullptr : &it->second;
}

Value ValueMap::value(const QString& key) const {
    const Value* found = find(key);
    return found ? *found : Value();
}

void ValueMap::insert(const QString& key, Value value) {
    Entries& all = mutableEntries();
    for (auto& entry : all) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    all.emplace_back(key, std::move(value));
}

void ValueMap::remove(const QString& key) {
    // Looking first avoids copying shared entries when there is nothing to remove.
    if (contains(key))
        std::erase_if(mutableEntries(), [&](const auto& entry) { return entry.first == key; });
}

QStringList ValueMap::keys() const {
    QStringList out;
    for (const auto& entry : entries())
        out.append(entry.first);
    return out;
}

// Shared storage settles equality at once. Otherwise the order of entries counts: the same pairs
// inserted in another order compare unequal. A map never written to equals one emptied by
// remove().
bool operator==(const ValueMap& a, const ValueMap& b) {
    return a.m_entries == b.m_entries || a.entries() == b.entries();
}

Value::Value(bool b)
    : m_type(Type::Bool)
    , m_bool(b) {}
Value::Value(int i)
    : m_type(Type::Integer)
    , m_int(i) {}
Value::Value(qint64 i)
    : m_type(Type::Integer)
    , m_int(i) {}
Value::Value(const char* s)
    : m_type(Type::String)
    , m_string(QString::fromUtf8(s)) {}
Value::Value(QString s)
    : m_type(Type::String)
    , m_string(std::move(s)) {}
Value::Value(Timestamp t)
    : m_type(Type::Timestamp)
    , m_timestamp(t) {}
Value::Value(ValueList list)
    : m_type(Type::Array)
    , m_list(std::make_shared<const ValueList>(std::move(list))) {}
Value::Value(ValueMap map)
    : m_type(Type::Map)
    , m_map(std::make_shared<const ValueMap>(std::move(map))) {}

Value Value::serverTimestamp() {
    Value v;
    v.m_type = Type::ServerTimestamp;
    return v;
}

// A value of another type gives the shared empty list, not an error.
const ValueList& Value::toList() const {
    static const ValueList empty;
    return m_list ? *m_list : empty;
}

const ValueMap& Value::toMap() const {
    static const ValueMap empty;
    return m_map ? *m_map : empty;
}

bool operator==(const Value& a, const Value& b) {
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case Value::Type::Null:
    // These types carry no payload, so matching tags are enough.
    case Value::Type::ServerTimestamp:
        return true;
    case Value::Type::Bool:
        return a.m_bool == b.m_bool;
    case Value::Type::Integer:
        return a.m_int == b.m_int;
    case Value::Type::String:
        return a.m_string == b.m_string;
    case Value::Type::Timestamp:
        return a.m_timestamp == b.m_timestamp;
    case Value::Type::Array:
        return a.toList() == b.toList();
    case Value::Type::Map:
        return a.toMap() == b.toMap();
    }
    return false;
}
