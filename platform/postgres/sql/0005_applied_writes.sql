-- Writes sent from a program's outbox, by the id the program gave each one: a write sent
-- again after its answer was lost finds its id here and is not made twice. Kept for 30 days
-- (an outbox holds a write as long as its program stays away, rarely longer).

SET LOCAL ROLE lumera_owner;

CREATE TABLE lumera.applied_writes (
    owner text NOT NULL DEFAULT lumera.session_owner()
        REFERENCES lumera_private.accounts ON DELETE CASCADE,
    id text NOT NULL CHECK (id <> '' AND length(id) <= 64),
    applied_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (owner, id)
);
CREATE INDEX applied_writes_applied_at ON lumera.applied_writes (owner, applied_at);
ALTER TABLE lumera.applied_writes ENABLE ROW LEVEL SECURITY;
ALTER TABLE lumera.applied_writes FORCE ROW LEVEL SECURITY;
CREATE POLICY own_applied_writes ON lumera.applied_writes
    USING (owner = (SELECT lumera.session_owner()))
    WITH CHECK (owner = (SELECT lumera.session_owner()));

RESET ROLE;

-- The owner and the time belong to the server.
GRANT SELECT, DELETE ON lumera.applied_writes TO lumera_client;
GRANT INSERT (id) ON lumera.applied_writes TO lumera_client;
