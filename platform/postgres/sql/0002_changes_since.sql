-- Live queries read only what changed: each document carries the transaction that last
-- wrote it, and a deleted document leaves its id behind for a day. A client that read with
-- a snapshot whose oldest running transaction was X later reads what X and newer wrote.

SET LOCAL ROLE lumera_owner;

ALTER TABLE lumera.documents ADD COLUMN written_by xid8 NOT NULL DEFAULT pg_current_xact_id();
CREATE INDEX documents_written_by ON lumera.documents (owner, collection, written_by);

CREATE TABLE lumera.removed_documents (
    owner text NOT NULL REFERENCES lumera_private.accounts ON DELETE CASCADE,
    collection text NOT NULL,
    id text NOT NULL,
    written_by xid8 NOT NULL DEFAULT pg_current_xact_id(),
    removed_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX removed_documents_written_by ON lumera.removed_documents (owner, collection, written_by);
CREATE INDEX removed_documents_removed_at ON lumera.removed_documents (owner, removed_at);
ALTER TABLE lumera.removed_documents ENABLE ROW LEVEL SECURITY;
ALTER TABLE lumera.removed_documents FORCE ROW LEVEL SECURITY;
CREATE POLICY own_removed_documents ON lumera.removed_documents TO lumera_client
    USING (owner = (SELECT lumera.session_owner()));
-- The delete trigger writes them, also for an administrator's deletes (no session then).
CREATE POLICY written_by_the_trigger ON lumera.removed_documents TO lumera_owner
    USING (true) WITH CHECK (true);

CREATE OR REPLACE FUNCTION lumera_private.before_document_write() RETURNS trigger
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
    NEW.written_by := pg_current_xact_id();
    IF strpos(NEW.data::text, '-9223372036854775808') > 0 THEN
        NEW.data := lumera_private.stamped(NEW.data, jsonb_build_object('$timestamp',
            jsonb_build_array(floor(extract(epoch FROM at))::bigint,
                              (extract(microseconds FROM at)::bigint % 1000000) * 1000)));
    END IF;
    RETURN NEW;
END $$;

CREATE FUNCTION lumera_private.after_document_delete() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    INSERT INTO lumera.removed_documents (owner, collection, id)
    SELECT owner, collection, id FROM removed;
    DELETE FROM lumera.removed_documents r
     WHERE r.owner IN (SELECT DISTINCT owner FROM removed)
       AND r.removed_at < now() - interval '1 day';
    RETURN NULL;
END $$;
CREATE TRIGGER after_delete AFTER DELETE ON lumera.documents
    REFERENCING OLD TABLE AS removed
    FOR EACH STATEMENT EXECUTE FUNCTION lumera_private.after_document_delete();

RESET ROLE;

REVOKE ALL ON FUNCTION lumera_private.after_document_delete() FROM PUBLIC;
GRANT SELECT ON lumera.removed_documents TO lumera_client;
GRANT SELECT (written_by) ON lumera.documents TO lumera_client;
