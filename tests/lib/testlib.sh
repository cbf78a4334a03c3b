# shellcheck shell=bash
# The test library: source it first in every test script (bash). core.sh has fail, skip,
# poll, at_exit and the processes a test starts; x.sh the X session and the dialog's controls.
[ -z "${QV_LIB_LOADED:-}" ] || return 0
QV_LIB_LOADED=1
# shellcheck source=core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"
# shellcheck source=x.sh
source "$(dirname "${BASH_SOURCE[0]}")/x.sh"
