#!/usr/bin/env bash
# Stands for the system's installer: copies the package it is given
# (the last argument) to the destination (the first).
set -euo pipefail
cp -- "${@: -1}" "$1"
