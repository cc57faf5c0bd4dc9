#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

// A JSON Web Token in compact form (header.payload.signature), decoded but not verified.
struct Jwt {
    QJsonObject header;
    QJsonObject claims;
    QByteArray signingInput; // "header.payload" as received: what the signature covers
    QByteArray signature;

    // None unless the text is three base64url parts of which the first two are JSON objects.
    static std::optional<Jwt> parse(const QByteArray& compact);
};
