-- A password is checked in one transaction and its result told in another. The caller's
-- transaction cannot be trusted to commit (the client role may roll back, pipeline or use
-- REPEATABLE READ), so a check never answers from the transaction that recorded it:
-- `sign_in_begin` checks the password and stores the outcome under an opaque attempt id;
-- `sign_in_finish`, in a later transaction, tells it only when that attempt was committed,
-- and so counted. Attempts for one e-mail take turns on a row lock of their gate, which
-- also holds the count, read fresh; a gate held by another transaction answers "try-again"
-- at once, and one held for longer than any sign-in takes is ended. Unknown e-mails and
-- wrong passwords answer alike ("invalid-credential") and cost the same bcrypt.

SET LOCAL ROLE lumera_owner;

CREATE TABLE lumera_private.sign_in_gates (
    email_key text PRIMARY KEY,
    failures integer NOT NULL DEFAULT 0,
    first_failure timestamptz,
    locked_until timestamptz,
    -- Bumped by every attempt: a REPEATABLE READ attempt that started before another one
    -- committed fails to lock the gate (a serialization failure), rather than reading an
    -- old count.
    attempts bigint NOT NULL DEFAULT 0
);

CREATE TABLE lumera_private.sign_in_attempts (
    id text PRIMARY KEY,
    email_key text NOT NULL,
    account text,          -- the account whose password was right
    outcome text,          -- an error code, or NULL when the password was right
    session_hash bytea,    -- a re-authentication: the session that asked
    at timestamptz NOT NULL DEFAULT clock_timestamp(),
    -- Told only once this transaction has committed, never to itself.
    written_by xid8 NOT NULL DEFAULT pg_current_xact_id()
);
CREATE INDEX ON lumera_private.sign_in_attempts (at);

-- Locks and failures recorded so far carry over.
INSERT INTO lumera_private.sign_in_gates (email_key, locked_until)
SELECT email_key, until FROM lumera_private.locks WHERE until > now();
INSERT INTO lumera_private.sign_in_gates (email_key, failures, first_failure)
SELECT email_key, count(*), min(at) FROM lumera_private.sign_in_failures
 WHERE at > now() - lumera_private.setting('failure_window')::interval
 GROUP BY email_key
ON CONFLICT (email_key) DO NOTHING;

ALTER TABLE lumera_private.sessions ADD COLUMN reauthenticated_at timestamptz;

INSERT INTO lumera_private.settings VALUES
    ('attempt_lifetime', '2 minutes'),
    ('sign_in_hold_limit', '3 seconds'),
    ('reauthentication_lifetime', '5 minutes'),
    -- Unknown e-mails are checked against this hash of a secret nobody knows, so that they
    -- take as long as a wrong password.
    ('decoy_hash', lumera_private.password_hash(encode(public.gen_random_bytes(32), 'hex')));

-- Ends the client sessions that have held a sign-in gate for longer than a sign-in takes:
-- a transaction left open on purpose must not keep anyone else from signing in. Gives how
-- many it ended.
CREATE FUNCTION lumera_private.end_stale_sign_ins() RETURNS bigint
LANGUAGE sql VOLATILE SET search_path = pg_catalog AS $$
SELECT count(*) FILTER (WHERE pg_terminate_backend(l.pid))
  FROM pg_locks l JOIN pg_stat_activity s ON s.pid = l.pid
 WHERE l.locktype = 'relation' AND l.relation = 'lumera_private.sign_in_gates'::regclass
   AND l.pid <> pg_backend_pid() AND s.usename = 'lumera_client'
   AND s.xact_start < statement_timestamp()
                      - lumera_private.setting('sign_in_hold_limit')::interval $$;

-- The gate of an e-mail, locked for this transaction; NULL while another transaction holds
-- it (after ending a holder that kept it too long, and a few short tries).
CREATE FUNCTION lumera_private.lock_gate(key text) RETURNS lumera_private.sign_in_gates
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog SET lock_timeout = '200ms' AS $$
DECLARE
    gate lumera_private.sign_in_gates;
    ended boolean := false;
BEGIN
    FOR n IN 1..5 LOOP
        BEGIN
            SELECT * INTO gate FROM lumera_private.sign_in_gates g
             WHERE g.email_key = key FOR UPDATE NOWAIT;
            IF FOUND THEN
                RETURN gate;
            END IF;
            -- The first attempt for this e-mail: waits (briefly) only for another first one.
            INSERT INTO lumera_private.sign_in_gates (email_key) VALUES (key)
            ON CONFLICT (email_key) DO NOTHING;
            SELECT * INTO gate FROM lumera_private.sign_in_gates g
             WHERE g.email_key = key FOR UPDATE NOWAIT;
            IF FOUND THEN
                RETURN gate;
            END IF;
        EXCEPTION WHEN lock_not_available THEN
            -- Once: a session just ended may still show until it has gone.
            IF NOT ended THEN
                ended := lumera_private.end_stale_sign_ins() > 0;
            END IF;
            PERFORM pg_sleep(0.1);
        END;
    END LOOP;
    RETURN NULL;
END $$;

-- Checks a password under the e-mail's gate and stores the outcome; gives an attempt id,
-- or an error code that says nothing about the password.
CREATE FUNCTION lumera_private.begin_attempt(email text, password text, session_hash bytea,
                                             OUT error text, OUT attempt text)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
DECLARE
    key text := lumera_private.email_key(email);
    -- The clock, not the transaction's start: an old transaction must not move the window.
    clock timestamptz := clock_timestamp();
    window_length interval := lumera_private.setting('failure_window')::interval;
    most integer := lumera_private.setting('max_failed_sign_ins')::integer;
    gate lumera_private.sign_in_gates;
    a lumera_private.accounts;
    failed integer;
    outcome text;
BEGIN
    DELETE FROM lumera_private.sign_in_attempts t WHERE t.id IN (
        SELECT o.id FROM lumera_private.sign_in_attempts o
         WHERE o.at < clock - lumera_private.setting('attempt_lifetime')::interval
         FOR UPDATE SKIP LOCKED);
    gate := lumera_private.lock_gate(key);
    IF gate.email_key IS NULL THEN
        error := 'try-again';
        RETURN;
    END IF;
    IF gate.locked_until > clock THEN
        error := 'too-many-requests';
        RETURN;
    END IF;
    SELECT * INTO a FROM lumera_private.accounts WHERE email_key = key;
    IF lumera_private.password_matches(password, coalesce(a.password_hash,
                                                          lumera_private.setting('decoy_hash'))) THEN
        UPDATE lumera_private.sign_in_gates g
           SET failures = 0, first_failure = NULL, attempts = g.attempts + 1
         WHERE g.email_key = key;
        outcome := CASE WHEN a.disabled THEN 'user-disabled' END;
    ELSE
        failed := CASE WHEN gate.first_failure > clock - window_length THEN gate.failures
                         ELSE 0 END + 1;
        UPDATE lumera_private.sign_in_gates g
           SET failures = CASE WHEN failed >= most THEN 0
                               ELSE failed END,
               first_failure = CASE WHEN failed = 1 THEN clock
                                    ELSE g.first_failure END,
               locked_until = CASE WHEN failed >= most THEN clock + window_length
                                   ELSE g.locked_until END,
               attempts = g.attempts + 1
         WHERE g.email_key = key;
        outcome := 'invalid-credential';
        a := NULL;
    END IF;
    attempt := encode(public.gen_random_bytes(16), 'hex');
    INSERT INTO lumera_private.sign_in_attempts (id, email_key, account, outcome, session_hash)
    VALUES (attempt, key, a.id, outcome, session_hash);
END $$;

-- Takes a committed attempt, once: NULL when there is none (never begun, rolled back,
-- already taken or too old).
CREATE FUNCTION lumera_private.take_attempt(id text, session_hash bytea)
RETURNS lumera_private.sign_in_attempts
LANGUAGE sql VOLATILE SET search_path = pg_catalog AS $$
DELETE FROM lumera_private.sign_in_attempts t
 WHERE t.id = take_attempt.id AND t.session_hash IS NOT DISTINCT FROM take_attempt.session_hash
   AND t.at > clock_timestamp() - lumera_private.setting('attempt_lifetime')::interval
   AND pg_xact_status(t.written_by) = 'committed'
RETURNING * $$;

CREATE FUNCTION lumera_private.session_hash() RETURNS bytea
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
SELECT public.digest(current_setting('lumera.session', true), 'sha256') $$;

-- A session ends at its expiry also inside a transaction that began before it.
CREATE OR REPLACE FUNCTION lumera.session_owner() RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    token text := current_setting('lumera.session', true);
    found_account text;
BEGIN
    IF token IS NULL OR token = '' THEN
        RAISE EXCEPTION 'not signed in' USING ERRCODE = '28000';
    END IF;
    SELECT s.account INTO found_account FROM lumera_private.sessions s
     WHERE s.token_hash = public.digest(token, 'sha256') AND s.expires_at > statement_timestamp();
    IF found_account IS NULL THEN
        RAISE EXCEPTION 'the session has ended' USING ERRCODE = '28000';
    END IF;
    RETURN found_account;
END $$;

CREATE OR REPLACE FUNCTION lumera_private.valid_email(email text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
SELECT octet_length(email) <= 254
   AND email ~ '^[^@[:space:]]+@[^@.[:space:]]+(\.[^@.[:space:]]+)+$' $$;

CREATE FUNCTION lumera.sign_in_begin(email text, password text, OUT error text, OUT attempt text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    IF NOT lumera_private.valid_email(email) THEN
        error := 'invalid-email';
        RETURN;
    END IF;
    SELECT b.error, b.attempt INTO error, attempt
      FROM lumera_private.begin_attempt(email, password, NULL) b;
END $$;

CREATE FUNCTION lumera.sign_in_finish(attempt text) RETURNS lumera.sign_in
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    taken lumera_private.sign_in_attempts := lumera_private.take_attempt(attempt, NULL);
BEGIN
    IF taken.id IS NULL THEN
        RETURN lumera_private.failure('attempt-not-found');
    END IF;
    IF taken.outcome IS NOT NULL THEN
        RETURN lumera_private.failure(taken.outcome);
    END IF;
    IF NOT EXISTS (SELECT 1 FROM lumera_private.accounts a WHERE a.id = taken.account) THEN
        RETURN lumera_private.failure('invalid-credential');
    END IF;
    RETURN lumera_private.new_session(taken.account);
END $$;

-- Checks the signed-in account's password again, for its session only.
CREATE FUNCTION lumera.reauthenticate_begin(email text, password text, OUT error text,
                                            OUT attempt text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    me text := lumera.session_owner();
BEGIN
    IF NOT EXISTS (SELECT 1 FROM lumera_private.accounts a
                    WHERE a.id = me
                      AND a.email_key = lumera_private.email_key(reauthenticate_begin.email)) THEN
        error := 'user-mismatch';
        RETURN;
    END IF;
    SELECT b.error, b.attempt INTO error, attempt
      FROM lumera_private.begin_attempt(email, password, lumera_private.session_hash()) b;
END $$;

-- Tells the outcome of a committed re-authentication; a right password lets this session
-- delete the account for a few minutes. Gives an error code or NULL.
CREATE FUNCTION lumera.reauthenticate_finish(attempt text) RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    me text := lumera.session_owner();
    taken lumera_private.sign_in_attempts :=
        lumera_private.take_attempt(attempt, lumera_private.session_hash());
BEGIN
    IF taken.id IS NULL THEN
        RETURN 'attempt-not-found';
    END IF;
    IF taken.outcome IS NOT NULL THEN
        RETURN taken.outcome;
    END IF;
    IF taken.account IS DISTINCT FROM me THEN
        RETURN 'user-mismatch';
    END IF;
    UPDATE lumera_private.sessions s SET reauthenticated_at = clock_timestamp()
     WHERE s.token_hash = lumera_private.session_hash();
    RETURN NULL;
END $$;

-- Removes the account with its documents and every session, and tells its other programs;
-- only from a session that re-authenticated in the last few minutes. Gives an error code
-- or NULL.
DROP FUNCTION lumera.delete_account();
CREATE FUNCTION lumera.delete_account() RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    me text := lumera.session_owner();
    announce text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM lumera_private.sessions s
                    WHERE s.token_hash = lumera_private.session_hash() AND s.reauthenticated_at
                          > clock_timestamp()
                            - lumera_private.setting('reauthentication_lifetime')::interval) THEN
        RETURN 'requires-recent-login';
    END IF;
    SELECT channel INTO announce FROM lumera_private.accounts WHERE id = me;
    DELETE FROM lumera.documents WHERE owner = me;
    DELETE FROM lumera_private.accounts WHERE id = me;
    PERFORM pg_notify(announce, '');
    RETURN NULL;
END $$;

-- Deletes documents of the signed-in user by id. The client role has no DELETE right on
-- the table itself, because that right would also let it lock the whole table
-- (LOCK TABLE ... ACCESS EXCLUSIVE) against every other user.
CREATE FUNCTION lumera.remove_documents(collection text, ids text[]) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
    removed integer;
BEGIN
    DELETE FROM lumera.documents d
     WHERE d.owner = lumera.session_owner() AND d.collection = remove_documents.collection
       AND d.id = ANY (remove_documents.ids);
    GET DIAGNOSTICS removed = ROW_COUNT;
    RETURN removed;
END $$;

-- Names and ids long enough to break the index (or the notification's 8,000 bytes) are
-- refused as values the server cannot store.
ALTER TABLE lumera.documents
    ADD CONSTRAINT documents_collection_length CHECK (octet_length(collection) <= 1000) NOT VALID,
    ADD CONSTRAINT documents_id_length CHECK (octet_length(id) <= 1000) NOT VALID;

-- The one-call check answered from the caller's transaction, and its advisory lock, go.
DROP FUNCTION lumera.sign_in(text, text);
DROP FUNCTION lumera.reauthenticate(text, text);
DROP FUNCTION lumera_private.check_password(text, text);
DROP TABLE lumera_private.sign_in_failures;
DROP TABLE lumera_private.locks;

RESET ROLE;

REVOKE DELETE ON lumera.documents FROM lumera_client;
REVOKE ALL ON FUNCTION lumera_private.end_stale_sign_ins(), lumera_private.lock_gate(text),
    lumera_private.begin_attempt(text, text, bytea), lumera_private.take_attempt(text, bytea),
    lumera_private.session_hash(), lumera.sign_in_begin(text, text),
    lumera.sign_in_finish(text), lumera.reauthenticate_begin(text, text),
    lumera.reauthenticate_finish(text), lumera.delete_account(),
    lumera.remove_documents(text, text[])
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION lumera.sign_in_begin(text, text), lumera.sign_in_finish(text),
    lumera.reauthenticate_begin(text, text), lumera.reauthenticate_finish(text),
    lumera.delete_account(), lumera.remove_documents(text, text[])
    TO lumera_client;
