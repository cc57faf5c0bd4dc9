#!/usr/bin/env bash
# Start-up in server mode against the embedded database (see bench_server_startup.py).
set -euo pipefail
exec python3 "$(dirname "$0")/bench_server_startup.py" "${1:-build}"
