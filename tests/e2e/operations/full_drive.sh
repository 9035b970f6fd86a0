#!/usr/bin/env bash
# ZOLT with its TEMP on a drive that is full: a small tmpfs, filled, handed to the
# test program as ZOLT_FULL_TEMP. Where no tmpfs can be mounted (no right to), the
# test says so and passes over it.   full_drive.sh <folder of the Windows programs>
set -u
bin=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
mount_point=$(mktemp -d "${TMPDIR:-/tmp}/zolt-full.XXXXXX")
cleanup() { umount "$mount_point" 2>/dev/null; rmdir "$mount_point" 2>/dev/null; }
trap cleanup EXIT
if ! mount -t tmpfs -o size=64k,nr_inodes=4 tmpfs "$mount_point" 2>/dev/null; then
    echo "no tmpfs could be mounted here: the full-drive cases were not run"
    exit 0
fi
mkdir "$mount_point/temp"
# Filled to the last block and the last name: not even an empty work file fits.
dd if=/dev/zero of="$mount_point/filler" bs=4k 2>/dev/null || true
windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
ZOLT_FULL_TEMP=$(windows "$mount_point/temp") "$root/scripts/wine-run" "$bin/zolt_e2e_operations_test.exe" \
    --gtest_filter='Operations.AFullTempDrive*'
