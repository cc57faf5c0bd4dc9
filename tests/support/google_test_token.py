#!/usr/bin/env python3
"""Signing keys and ID tokens made by the tests, shaped like Google's.

  google_test_token.py new-key KEY_FILE KID    writes a new RSA key, prints its public JWK
  google_test_token.py sign KEY_FILE HEADER CLAIMS
                                               prints a token; HEADER and CLAIMS are JSON.
      The header's "alg" says how it is signed: RS256 with the key, HS256 with the public
      key's PEM as the HMAC secret (the classic confusion), none with no signature.
"""
import base64
import hashlib
import hmac
import json
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def number(value: int) -> str:
    return b64url(value.to_bytes((value.bit_length() + 7) // 8, "big"))


def new_key(path: str, kid: str) -> None:
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    with open(path, "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM,
                                    serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
    public = key.public_key().public_numbers()
    print(json.dumps({"kty": "RSA", "alg": "RS256", "use": "sig", "kid": kid,
                      "n": number(public.n), "e": number(public.e)}))


def sign(path: str, header: dict, claims: dict) -> None:
    with open(path, "rb") as source:
        key = serialization.load_pem_private_key(source.read(), password=None)
    signed = (b64url(json.dumps(header).encode()) + "." +
              b64url(json.dumps(claims).encode())).encode()
    alg = header.get("alg")
    if alg == "RS256":
        signature = key.sign(signed, padding.PKCS1v15(), hashes.SHA256())
    elif alg == "HS256":
        secret = key.public_key().public_bytes(serialization.Encoding.PEM,
                                               serialization.PublicFormat.SubjectPublicKeyInfo)
        signature = hmac.new(secret, signed, hashlib.sha256).digest()
    else:
        signature = b""
    print(signed.decode() + "." + b64url(signature))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "new-key":
        new_key(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "sign":
        sign(sys.argv[2], json.loads(sys.argv[3]), json.loads(sys.argv[4]))
    else:
        sys.exit(__doc__)
