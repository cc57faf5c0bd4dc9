#!/usr/bin/env bash
# Start-up time and memory of the real program under Xvfb (see bench_startup.py).
set -euo pipefail
exec python3 "$(dirname "$0")/bench_startup.py" "${1:-build}"
