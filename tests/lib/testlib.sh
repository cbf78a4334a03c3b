# shellcheck shell=bash
# The test library: source it first in every test script (bash). core.sh has fail, skip,
# poll, at_exit and the processes a test starts; x.sh the X session and the dialog's controls.
[ -z "${QV_LIB_LOADED:-}" ] || return 0
QV_LIB_LOADED=1
# The tests read the program's own resources and the system's English reasons whatever the
# language of the desktop that runs them; a test of another language names it for the program.
export LC_ALL=C.UTF-8
unset LANGUAGE
# shellcheck source=core.sh
source "$(dirname "${BASH_SOURCE[0]}")/core.sh"
# shellcheck source=x.sh
source "$(dirname "${BASH_SOURCE[0]}")/x.sh"
