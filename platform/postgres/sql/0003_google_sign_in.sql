-- Google sign-in, checked here rather than trusted from the program: the ID token must be
-- RS256, signed by one of Google's published keys (loaded by the administrator's job with
-- lumera-server-setup --google-keys), from Google, for this server's client id, unexpired,
-- and carry a nonce this server issued and has not seen used. The check takes PL/Python
-- with PyJWT; where PL/Python is not installed Google sign-in stays unavailable.

SET LOCAL ROLE lumera_owner;

CREATE TABLE lumera_private.google_keys (
    kid text PRIMARY KEY,
    jwk jsonb NOT NULL CHECK (jsonb_typeof(jwk) = 'object'),
    loaded_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE lumera_private.google_nonces (
    nonce text PRIMARY KEY,
    expires_at timestamptz NOT NULL
);
CREATE INDEX ON lumera_private.google_nonces (expires_at);

-- The audience is the OAuth client id the programs sign in with; empty means not offered.
INSERT INTO lumera_private.settings VALUES
    ('google_audience', ''),
    ('google_issuers', 'https://accounts.google.com accounts.google.com'),
    ('google_nonce_lifetime', '10 minutes');

-- Replaces the keys with those of a JWKS document as Google publishes it; gives how many
-- RS256 signing keys it held.
CREATE FUNCTION lumera_private.load_google_keys(jwks jsonb) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
    loaded integer;
BEGIN
    IF jsonb_typeof(jwks -> 'keys') IS DISTINCT FROM 'array' THEN
        RAISE EXCEPTION 'not a JWKS document: it has no "keys" array' USING ERRCODE = '22023';
    END IF;
    DELETE FROM lumera_private.google_keys;
    INSERT INTO lumera_private.google_keys (kid, jwk)
    SELECT k ->> 'kid', k FROM jsonb_array_elements(jwks -> 'keys') k
     WHERE k ->> 'kty' = 'RSA' AND k ->> 'kid' <> ''
       AND coalesce(k ->> 'alg', 'RS256') = 'RS256' AND coalesce(k ->> 'use', 'sig') = 'sig';
    GET DIAGNOSTICS loaded = ROW_COUNT;
    RETURN loaded;
END $$;

-- A fresh single-use nonce for the program to put into its Google sign-in request.
CREATE FUNCTION lumera.google_nonce() RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    fresh text := encode(public.gen_random_bytes(32), 'hex');
BEGIN
    DELETE FROM lumera_private.google_nonces n WHERE n.expires_at <= now();
    INSERT INTO lumera_private.google_nonces
    VALUES (fresh, now() + lumera_private.setting('google_nonce_lifetime')::interval);
    RETURN fresh;
END $$;

CREATE OR REPLACE FUNCTION lumera.google_sign_in_offered() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
SELECT to_regprocedure('lumera_private.google_claims(text, jsonb, text)') IS NOT NULL
   AND lumera_private.setting('google_audience') <> ''
   AND EXISTS (SELECT 1 FROM lumera_private.google_keys) $$;

-- The account linked to the token's Google subject, made on first use from its profile.
-- An e-mail that already has an account is not linked silently (whoever holds the Google
-- account need not be the one who chose that password): then no account.
CREATE FUNCTION lumera_private.google_account(claims jsonb) RETURNS lumera_private.accounts
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
    key text := nullif(lumera_private.email_key(coalesce(claims ->> 'email', '')), '');
    linked lumera_private.accounts;
BEGIN
    SELECT * INTO linked FROM lumera_private.accounts a WHERE a.google_subject = claims ->> 'sub';
    IF linked.id IS NOT NULL THEN
        RETURN linked;
    END IF;
    INSERT INTO lumera_private.accounts (id, email_key, email, display_name, photo_url,
                                         google_subject, channel)
    VALUES (translate(encode(public.gen_random_bytes(21), 'base64'), '+/', 'AB'), key,
            coalesce(claims ->> 'email', ''), coalesce(claims ->> 'name', ''),
            coalesce(claims ->> 'picture', ''), claims ->> 'sub',
            'c' || encode(public.gen_random_bytes(16), 'hex'))
    ON CONFLICT DO NOTHING
    RETURNING * INTO linked;
    RETURN linked;
END $$;

-- The nonce is spent by the first attempt that names it, whatever its outcome.
CREATE OR REPLACE FUNCTION lumera.sign_in_with_google(id_token text, nonce text)
RETURNS lumera.sign_in
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    claims jsonb;
    account lumera_private.accounts;
BEGIN
    IF NOT lumera.google_sign_in_offered() THEN
        RETURN lumera_private.failure('operation-not-allowed');
    END IF;
    DELETE FROM lumera_private.google_nonces n
     WHERE n.nonce = sign_in_with_google.nonce AND n.expires_at > now();
    IF NOT FOUND THEN
        RETURN lumera_private.failure('invalid-id-token');
    END IF;
    claims := lumera_private.google_claims(
        id_token, (SELECT jsonb_object_agg(k.kid, k.jwk) FROM lumera_private.google_keys k),
        lumera_private.setting('google_audience'));
    IF claims IS NULL
       OR claims ->> 'nonce' IS DISTINCT FROM sign_in_with_google.nonce
       OR NOT (claims ->> 'iss' = ANY (string_to_array(lumera_private.setting('google_issuers'), ' ')))
       OR coalesce(claims ->> 'sub', '') = '' THEN
        RETURN lumera_private.failure('invalid-id-token');
    END IF;
    account := lumera_private.google_account(claims);
    IF account.id IS NULL THEN
        RETURN lumera_private.failure('account-exists-with-different-credential');
    END IF;
    IF account.disabled THEN
        RETURN lumera_private.failure('user-disabled');
    END IF;
    RETURN lumera_private.new_session(account.id);
END $$;

RESET ROLE;

-- The token check itself, only where PL/Python is installed. It is untrusted code, so the
-- administrator running this owns it; it reads nothing and only the owner role may call it.
DO $setup$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_available_extensions WHERE name = 'plpython3u') THEN
        RAISE NOTICE 'PL/Python is not installed: Google sign-in stays unavailable';
        RETURN;
    END IF;
    CREATE EXTENSION IF NOT EXISTS plpython3u;
    CREATE FUNCTION lumera_private.google_claims(id_token text, keys jsonb, audience text)
    RETURNS jsonb LANGUAGE plpython3u STABLE STRICT SET search_path = pg_catalog AS $python$
import json
import jwt
from jwt.algorithms import RSAAlgorithm

try:
    header = jwt.get_unverified_header(id_token)
except jwt.PyJWTError:
    return None
if header.get("alg") != "RS256":
    return None
jwk = json.loads(keys or "{}").get(header.get("kid") or "")
if not isinstance(jwk, dict):
    return None
try:
    claims = jwt.decode(id_token, RSAAlgorithm.from_jwk(json.dumps(jwk)),
                        algorithms=["RS256"], audience=audience,
                        options={"require": ["exp", "iat", "iss", "aud", "sub"]})
except (jwt.PyJWTError, ValueError, TypeError, KeyError):
    return None
return json.dumps(claims)
$python$;
    REVOKE ALL ON FUNCTION lumera_private.google_claims(text, jsonb, text) FROM PUBLIC;
    GRANT EXECUTE ON FUNCTION lumera_private.google_claims(text, jsonb, text) TO lumera_owner;
END $setup$;

REVOKE ALL ON FUNCTION lumera.google_nonce(), lumera_private.load_google_keys(jsonb),
    lumera_private.google_account(jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION lumera.google_nonce() TO lumera_client;
