-- Hardening of the shared client role, run by a superuser after every set-up: the client
-- role sees nothing of other sessions (their query text, address, locks or channels) and
-- can end none of them, makes no temporary or public objects, and its statements are
-- never logged with their values. No lock it can take keeps another user waiting without
-- end, and its sessions have time limits. Needs psql variables `database` and
-- `connection_limit`.

DO $$
DECLARE
    f regprocedure;
BEGIN
    FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
              WHERE p.pronamespace = 'pg_catalog'::regnamespace
                AND (p.proname LIKE 'pg\_stat\_get\_backend\_%'
                     OR p.proname IN ('pg_stat_get_activity', 'pg_stat_get_progress_info',
                                      'pg_terminate_backend', 'pg_cancel_backend',
                                      'pg_lock_status', 'pg_blocking_pids',
                                      'pg_safe_snapshot_blocking_pids', 'pg_listening_channels',
                                      'pg_notification_queue_usage', 'pg_backend_pid',
                                      'pg_stat_get_wal_receiver', 'pg_stat_get_subscription',
                                      'pg_get_backend_memory_contexts',
                                      'pg_log_backend_memory_contexts', 'pg_ls_waldir',
                                      'pg_current_logfile')
                     -- Nothing of Lumera's uses advisory locks; a client has no use for them.
                     OR p.proname LIKE 'pg\_advisory\_%'
                     OR p.proname LIKE 'pg\_try\_advisory\_%')
    LOOP
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
    END LOOP;
END $$;

REVOKE SELECT ON pg_catalog.pg_stat_activity, pg_catalog.pg_locks, pg_catalog.pg_stat_ssl,
    pg_catalog.pg_stat_gssapi, pg_catalog.pg_stat_progress_vacuum,
    pg_catalog.pg_stat_progress_analyze, pg_catalog.pg_stat_progress_create_index,
    pg_catalog.pg_stat_progress_basebackup, pg_catalog.pg_stat_progress_copy,
    pg_catalog.pg_stat_progress_cluster, pg_catalog.pg_stat_replication,
    pg_catalog.pg_stat_wal_receiver, pg_catalog.pg_stat_subscription,
    pg_catalog.pg_backend_memory_contexts, pg_catalog.pg_roles, pg_catalog.pg_user,
    pg_catalog.pg_prepared_xacts
    FROM PUBLIC;

SELECT format('REVOKE ALL ON DATABASE %I FROM PUBLIC', :'database') \gexec
SELECT format('GRANT CONNECT ON DATABASE %I TO lumera_client', :'database') \gexec
REVOKE ALL ON SCHEMA public FROM PUBLIC;
REVOKE ALL ON SCHEMA public FROM lumera_client;
-- The owner role's functions use pgcrypto, which lives there.
GRANT USAGE ON SCHEMA public TO lumera_owner;

ALTER ROLE lumera_client SET log_statement = 'none';
ALTER ROLE lumera_client SET log_min_duration_statement = -1;
ALTER ROLE lumera_client SET log_min_error_statement = 'panic';
ALTER ROLE lumera_client SET log_parameter_max_length_on_error = 0;
ALTER ROLE lumera_client SET log_parameter_max_length = 0;
ALTER ROLE lumera_client SET row_security = on;
-- Neither the details nor the context of an error (which quote the rejected value, such
-- as the start of a JSON document) go to the server log.
ALTER ROLE lumera_client SET log_error_verbosity = 'terse';
-- Time limits for every client session; a program's own calls end well within them. A
-- client may lower them for itself; the sign-in gates do not depend on them.
ALTER ROLE lumera_client SET statement_timeout = '10s';
ALTER ROLE lumera_client SET lock_timeout = '5s';
ALTER ROLE lumera_client SET idle_in_transaction_session_timeout = '10s';
ALTER ROLE lumera_client SET client_connection_check_interval = '5s';
SELECT format('ALTER ROLE lumera_client CONNECTION LIMIT %s', :'connection_limit'::integer) \gexec

-- The sign-in functions end client sessions that hold a sign-in for longer than one takes;
-- the owner role (which nobody can log in as or become) may see and end client sessions.
GRANT pg_signal_backend, pg_read_all_stats TO lumera_owner;
GRANT SELECT ON pg_catalog.pg_stat_activity, pg_catalog.pg_locks TO lumera_owner;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_stat_get_activity(integer),
    pg_catalog.pg_lock_status(), pg_catalog.pg_backend_pid(),
    pg_catalog.pg_terminate_backend(integer, bigint) TO lumera_owner;
ALTER ROLE lumera_client NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;
