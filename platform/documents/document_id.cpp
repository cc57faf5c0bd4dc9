/*
 * Draws each character of the id uniformly from 62; the minus one leaves out the alphabet's
 * terminating NUL.
 */
#include "document_id.h"

#include <sodium.h>

QString newDocumentId() {
    static constexpr int length = 20;
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id(length, Qt::Uninitialized);
    for (QChar& c : id)
        c = QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return id;
}
