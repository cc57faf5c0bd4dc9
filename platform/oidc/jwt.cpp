/*
 * Splits a compact token at its dots and decodes the three parts, giving none as soon as one of
 * them does not fit.
 */
#include "jwt.h"

#include <QJsonDocument>
#include <QList>

namespace {

// Strict decoding: a character outside the URL-safe alphabet fails the part instead of being
// skipped.
std::optional<QByteArray> decodePart(const QByteArray& part) {
    auto decoded = QByteArray::fromBase64Encoding(
        part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QJsonObject> decodeObject(const QByteArray& part) {
    const std::optional<QByteArray> json = decodePart(part);
    if (!json)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*json);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<Jwt> Jwt::parse(const QByteArray& compact) {
    const QList<QByteArray> parts = compact.split('.');
    // Empty parts count, so "header.payload." still has three; its empty signature is left for the
    // signature check to refuse.
    if (parts.size() != 3)
        return std::nullopt;
    std::optional<QJsonObject> header = decodeObject(parts[0]);
    std::optional<QJsonObject> claims = decodeObject(parts[1]);
    std::optional<QByteArray> signature = decodePart(parts[2]);
    if (!header || !claims || !signature)
        return std::nullopt;
    return Jwt{*header, *claims, parts[0] + '.' + parts[1], *signature};
}
