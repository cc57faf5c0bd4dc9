-- Hardening of the shared client role, run by a superuser after every set-up: the client
-- role sees nothing of other sessions (their query text, address, locks or channels) and
-- can end none of them, makes no temporary or public objects, and its statements are
-- never logged with their values. Needs psql variables `database`.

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
                                      'pg_current_logfile'))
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
ALTER ROLE lumera_client NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS;
