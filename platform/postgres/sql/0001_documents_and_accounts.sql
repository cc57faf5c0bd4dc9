-- Accounts, sessions and documents for server mode. Runs as the administrator, inside one
-- transaction, with the owner role and the client role already made. Objects belong to the
-- owner role; the client role reaches the private schema only through the functions here.

CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA public;

CREATE SCHEMA lumera_private AUTHORIZATION lumera_owner;
CREATE SCHEMA lumera AUTHORIZATION lumera_owner;
REVOKE ALL ON SCHEMA lumera_private FROM PUBLIC;
REVOKE ALL ON SCHEMA lumera FROM PUBLIC;
GRANT USAGE ON SCHEMA lumera TO lumera_client;

SET LOCAL ROLE lumera_owner;

CREATE TABLE lumera_private.accounts (
    id text PRIMARY KEY,
    email_key text UNIQUE,
    email text NOT NULL DEFAULT '',
    display_name text NOT NULL DEFAULT '',
    photo_url text NOT NULL DEFAULT '',
    password_hash text,
    google_subject text UNIQUE,
    disabled boolean NOT NULL DEFAULT false,
    -- The channel this account's changes are announced on: random, never shown.
    channel text NOT NULL UNIQUE,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- Only the SHA-256 of a session token is kept.
CREATE TABLE lumera_private.sessions (
    token_hash bytea PRIMARY KEY,
    account text NOT NULL REFERENCES lumera_private.accounts ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now(),
    expires_at timestamptz NOT NULL
);
CREATE INDEX ON lumera_private.sessions (account);

CREATE TABLE lumera_private.sign_in_failures (
    email_key text NOT NULL,
    at timestamptz NOT NULL
);
CREATE INDEX ON lumera_private.sign_in_failures (email_key, at);

CREATE TABLE lumera_private.locks (
    email_key text PRIMARY KEY,
    until timestamptz NOT NULL
);

-- Values an administrator may change without a new version of the schema.
CREATE TABLE lumera_private.settings (
    name text PRIMARY KEY,
    value text NOT NULL
);
CREATE TABLE lumera_private.schema_version (version int NOT NULL);
INSERT INTO lumera_private.schema_version VALUES (0);

INSERT INTO lumera_private.settings VALUES
    ('max_failed_sign_ins', '5'),
    ('failure_window', '15 minutes'),
    ('session_lifetime', '30 days'),
    ('bcrypt_cost', '12');

CREATE FUNCTION lumera_private.setting(name text) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog AS
$$ SELECT value FROM lumera_private.settings s WHERE s.name = setting.name $$;

CREATE TABLE lumera.documents (
    owner text NOT NULL REFERENCES lumera_private.accounts ON DELETE CASCADE,
    collection text NOT NULL CHECK (collection <> ''),
    id text NOT NULL CHECK (id <> ''),
    data jsonb NOT NULL CHECK (jsonb_typeof(data) = 'object'),
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    -- The event day range (Julian day numbers), as real columns: under row security an
    -- index on a JSONB expression is not used, because its operators are not leakproof.
    start_day bigint GENERATED ALWAYS AS (
        CASE WHEN jsonb_typeof(data -> 'startDay') = 'number'
             THEN (data ->> 'startDay')::numeric::bigint END) STORED,
    end_day bigint GENERATED ALWAYS AS (
        CASE WHEN jsonb_typeof(data -> 'endDay') = 'number'
             THEN (data ->> 'endDay')::numeric::bigint END) STORED,
    PRIMARY KEY (owner, collection, id)
);
CREATE INDEX documents_start_day ON lumera.documents (owner, collection, start_day);
CREATE INDEX documents_end_day ON lumera.documents (owner, collection, end_day);

-- The account behind the session token set for this transaction, or SQLSTATE 28000.
CREATE FUNCTION lumera.session_owner() RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    token text := current_setting('lumera.session', true);
    found_account text;
BEGIN
    IF token IS NULL OR token = '' THEN
        RAISE EXCEPTION 'not signed in' USING ERRCODE = '28000';
    END IF;
    SELECT s.account INTO found_account FROM lumera_private.sessions s
     WHERE s.token_hash = public.digest(token, 'sha256') AND s.expires_at > now();
    IF found_account IS NULL THEN
        RAISE EXCEPTION 'the session has ended' USING ERRCODE = '28000';
    END IF;
    RETURN found_account;
END $$;

ALTER TABLE lumera.documents ENABLE ROW LEVEL SECURITY;
ALTER TABLE lumera.documents FORCE ROW LEVEL SECURITY;
-- The sub-select runs once per statement, not once per row.
CREATE POLICY own_documents ON lumera.documents
    USING (owner = (SELECT lumera.session_owner()))
    WITH CHECK (owner = (SELECT lumera.session_owner()));

-- The marker timestamp {"$timestamp":[-9223372036854775808,0]} (a time no program writes)
-- anywhere in a document becomes the transaction's time, in the same stored form:
-- {"$timestamp":[seconds,nanoseconds]}.
CREATE FUNCTION lumera_private.stamped(value jsonb, stamp jsonb) RETURNS jsonb
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
SELECT CASE jsonb_typeof(value)
    WHEN 'object' THEN CASE
        WHEN value = '{"$timestamp":[-9223372036854775808,0]}' THEN stamp
        ELSE (SELECT coalesce(jsonb_object_agg(e.key, lumera_private.stamped(e.value, stamp)),
                              '{}') FROM jsonb_each(value) e) END
    WHEN 'array' THEN (SELECT coalesce(jsonb_agg(lumera_private.stamped(e.value, stamp)
                                                 ORDER BY e.n), '[]')
                         FROM jsonb_array_elements(value) WITH ORDINALITY e(value, n))
    ELSE value END $$;

-- The server owns the owner, the identifiers and the times of a document.
CREATE FUNCTION lumera_private.before_document_write() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    at timestamptz := now();
BEGIN
    IF TG_OP = 'INSERT' THEN
        NEW.owner := lumera.session_owner();
        NEW.created_at := at;
    ELSE
        NEW.owner := OLD.owner;
        NEW.collection := OLD.collection;
        NEW.id := OLD.id;
        NEW.created_at := OLD.created_at;
    END IF;
    NEW.updated_at := at;
    IF strpos(NEW.data::text, '-9223372036854775808') > 0 THEN
        NEW.data := lumera_private.stamped(NEW.data, jsonb_build_object('$timestamp',
            jsonb_build_array(floor(extract(epoch FROM at))::bigint,
                              (extract(microseconds FROM at)::bigint % 1000000) * 1000)));
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER before_write BEFORE INSERT OR UPDATE ON lumera.documents
    FOR EACH ROW EXECUTE FUNCTION lumera_private.before_document_write();

-- Tells the owner's programs which collection changed; one transaction's identical
-- notifications fold into one.
CREATE FUNCTION lumera_private.after_document_write() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    changed lumera.documents := CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
BEGIN
    PERFORM pg_notify(a.channel, changed.collection)
       FROM lumera_private.accounts a WHERE a.id = changed.owner;
    RETURN NULL;
END $$;
CREATE TRIGGER after_write AFTER INSERT OR UPDATE OR DELETE ON lumera.documents
    FOR EACH ROW EXECUTE FUNCTION lumera_private.after_document_write();

GRANT SELECT, DELETE ON lumera.documents TO lumera_client;
GRANT INSERT (collection, id, data), UPDATE (data) ON lumera.documents TO lumera_client;

-- What every sign-in function gives: an error code (then nothing else), or a new session
-- token and the account's profile.
CREATE TYPE lumera.sign_in AS (
    error text,
    token text,
    uid text,
    email text,
    display_name text,
    photo_url text,
    providers text[]
);

CREATE FUNCTION lumera_private.email_key(email text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$ SELECT lower(email) $$;

CREATE FUNCTION lumera_private.password_hash(password text) RETURNS text
LANGUAGE sql VOLATILE SET search_path = pg_catalog AS $$
SELECT public.crypt(encode(public.digest(password, 'sha256'), 'hex'),
                    public.gen_salt('bf', lumera_private.setting('bcrypt_cost')::int)) $$;

CREATE FUNCTION lumera_private.password_matches(password text, hash text) RETURNS boolean
LANGUAGE sql VOLATILE SET search_path = pg_catalog AS $$
SELECT hash IS NOT NULL
   AND public.crypt(encode(public.digest(password, 'sha256'), 'hex'), hash) = hash $$;

CREATE FUNCTION lumera_private.failure(code text) RETURNS lumera.sign_in
LANGUAGE sql IMMUTABLE AS $$ SELECT ROW(code, NULL, NULL, NULL, NULL, NULL, NULL)::lumera.sign_in $$;

-- The profile of an account, with a session token when one was just made.
CREATE FUNCTION lumera_private.profile(account_id text, token text) RETURNS lumera.sign_in
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
SELECT ROW(NULL, token, a.id, a.email, a.display_name, a.photo_url,
           CASE WHEN a.password_hash IS NOT NULL THEN ARRAY['password'] ELSE ARRAY[]::text[] END
           || CASE WHEN a.google_subject IS NOT NULL THEN ARRAY['google.com']
                   ELSE ARRAY[]::text[] END)::lumera.sign_in
  FROM lumera_private.accounts a WHERE a.id = account_id $$;

-- A random 256-bit token; only its SHA-256 is kept.
CREATE FUNCTION lumera_private.new_session(account_id text) RETURNS lumera.sign_in
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
    token text := encode(public.gen_random_bytes(32), 'hex');
BEGIN
    INSERT INTO lumera_private.sessions (token_hash, account, expires_at)
    VALUES (public.digest(token, 'sha256'), account_id,
            now() + lumera_private.setting('session_lifetime')::interval);
    RETURN lumera_private.profile(account_id, token);
END $$;

-- Checks a password with the lockout: this many failures for one e-mail within the window
-- lock it for a window after the last of them. Attempts for one e-mail take turns, so
-- that parallel ones cannot slip past the count. Gives an error code or NULL.
CREATE FUNCTION lumera_private.check_password(key text, password text, OUT code text,
                                              OUT account_id text)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
    window_length interval := lumera_private.setting('failure_window')::interval;
    a lumera_private.accounts;
BEGIN
    PERFORM pg_advisory_xact_lock(hashtextextended('lumera sign-in ' || key, 0));
    IF EXISTS (SELECT 1 FROM lumera_private.locks l WHERE l.email_key = key AND l.until > now()) THEN
        code := 'too-many-requests';
        RETURN;
    END IF;
    SELECT * INTO a FROM lumera_private.accounts WHERE email_key = key;
    IF NOT FOUND THEN
        code := 'user-not-found';
        RETURN;
    END IF;
    IF NOT lumera_private.password_matches(password, a.password_hash) THEN
        INSERT INTO lumera_private.sign_in_failures VALUES (key, now());
        IF (SELECT count(*) FROM lumera_private.sign_in_failures f
             WHERE f.email_key = key AND f.at > now() - window_length)
           >= lumera_private.setting('max_failed_sign_ins')::int THEN
            INSERT INTO lumera_private.locks VALUES (key, now() + window_length)
            ON CONFLICT (email_key) DO UPDATE SET until = EXCLUDED.until;
            DELETE FROM lumera_private.sign_in_failures f WHERE f.email_key = key;
        END IF;
        code := 'wrong-password';
        RETURN;
    END IF;
    IF a.disabled THEN
        code := 'user-disabled';
        RETURN;
    END IF;
    DELETE FROM lumera_private.sign_in_failures f WHERE f.email_key = key;
    account_id := a.id;
END $$;

CREATE FUNCTION lumera_private.valid_email(email text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
SELECT email ~ '^[^@[:space:]]+@[^@.[:space:]]+(\.[^@.[:space:]]+)+$' $$;

CREATE FUNCTION lumera.sign_in(email text, password text) RETURNS lumera.sign_in
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    checked record;
BEGIN
    IF NOT lumera_private.valid_email(email) THEN
        RETURN lumera_private.failure('invalid-email');
    END IF;
    checked := lumera_private.check_password(lumera_private.email_key(email), password);
    IF checked.code IS NOT NULL THEN
        RETURN lumera_private.failure(checked.code);
    END IF;
    RETURN lumera_private.new_session(checked.account_id);
END $$;

CREATE FUNCTION lumera.sign_up(email text, password text) RETURNS lumera.sign_in
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    key text := lumera_private.email_key(email);
    account_id text := encode(public.gen_random_bytes(21), 'base64');
BEGIN
    IF NOT lumera_private.valid_email(email) THEN
        RETURN lumera_private.failure('invalid-email');
    END IF;
    IF char_length(password) < 6 THEN
        RETURN lumera_private.failure('weak-password');
    END IF;
    account_id := translate(account_id, '+/', 'AB');
    INSERT INTO lumera_private.accounts (id, email_key, email, password_hash, channel)
    VALUES (account_id, key, email, lumera_private.password_hash(password),
            'c' || encode(public.gen_random_bytes(16), 'hex'))
    ON CONFLICT (email_key) DO NOTHING;
    IF NOT FOUND THEN
        RETURN lumera_private.failure('email-already-in-use');
    END IF;
    RETURN lumera_private.new_session(account_id);
END $$;

-- Checks the password of the signed-in account again; gives an error code or NULL.
CREATE FUNCTION lumera.reauthenticate(email text, password text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    me text := lumera.session_owner();
    checked record;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM lumera_private.accounts a
                    WHERE a.id = me AND a.email_key = lumera_private.email_key(reauthenticate.email)) THEN
        RETURN 'user-mismatch';
    END IF;
    checked := lumera_private.check_password(lumera_private.email_key(reauthenticate.email),
                                             password);
    RETURN checked.code;
END $$;

-- The profile of the signed-in account, or SQLSTATE 28000.
CREATE FUNCTION lumera.current_account() RETURNS lumera.sign_in
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    RETURN lumera_private.profile(lumera.session_owner(), NULL);
END $$;

CREATE FUNCTION lumera.sign_out() RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DELETE FROM lumera_private.sessions
 WHERE token_hash = public.digest(current_setting('lumera.session', true), 'sha256') $$;

-- Removes the account with its documents and every session, and tells its other programs.
CREATE FUNCTION lumera.delete_account() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    me text := lumera.session_owner();
    announce text;
BEGIN
    SELECT channel INTO announce FROM lumera_private.accounts WHERE id = me;
    DELETE FROM lumera.documents WHERE owner = me;
    DELETE FROM lumera_private.accounts WHERE id = me;
    PERFORM pg_notify(announce, '');
END $$;

-- Starts this connection's notifications for the signed-in account; the channel's name
-- never leaves the server in a result.
CREATE FUNCTION lumera.listen() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    name text;
BEGIN
    SELECT channel INTO name FROM lumera_private.accounts WHERE id = lumera.session_owner();
    EXECUTE 'UNLISTEN *';
    EXECUTE format('LISTEN %I', name);
END $$;

CREATE FUNCTION lumera.unlisten() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    EXECUTE 'UNLISTEN *';
END $$;

-- Google sign-in needs the ID token checked on the server, which takes PL/Python; this
-- server does not offer it.
CREATE FUNCTION lumera.sign_in_with_google(id_token text, nonce text) RETURNS lumera.sign_in
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
SELECT lumera_private.failure('operation-not-allowed') $$;

CREATE FUNCTION lumera.google_sign_in_offered() RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$ SELECT false $$;

RESET ROLE;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA lumera FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA lumera_private FROM PUBLIC;
GRANT EXECUTE ON FUNCTION lumera.session_owner(), lumera.sign_in(text, text),
    lumera.sign_up(text, text), lumera.reauthenticate(text, text), lumera.current_account(),
    lumera.sign_out(), lumera.delete_account(), lumera.listen(), lumera.unlisten(),
    lumera.sign_in_with_google(text, text), lumera.google_sign_in_offered()
    TO lumera_client;
GRANT USAGE ON TYPE lumera.sign_in TO lumera_client;
