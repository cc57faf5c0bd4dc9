/*
 * Looks each text up in a set; a miss at the limit empties the set before inserting.
 */
#include "string_pool.h"

QString StringPool::intern(const QString& text) {
    const auto held = m_held.constFind(text);
    if (held != m_held.cend())
        return *held;
    if (m_held.size() >= m_limit)
        m_held.clear();
    m_held.insert(text);
    return text;
}
