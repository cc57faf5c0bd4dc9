#pragma once

#include <QSet>
#include <QString>

// One shared copy of each text that many records repeat (an owner, a calendar, an emoji, a
// colour). A hundred thousand decoded events otherwise keep a hundred thousand copies of the
// same few words. Kept small: past its limit it starts again, so that a stream of distinct
// texts costs no more than without it.
class StringPool {
public:
    explicit StringPool(qsizetype limit = 4096)
        : m_limit(limit) {}

    // `text` itself, or the equal text the pool already holds.
    QString intern(const QString& text);

private:
    QSet<QString> m_held;
    qsizetype m_limit;
};
