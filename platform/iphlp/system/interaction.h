// Whether a release or renewal may ask the user to authenticate: polkit's agents (the
// desktop's, a terminal's, pkexec's own) on the daemons' actions and the helper's. A tool
// that must never prompt turns it off; what would need a password then fails at once.
#pragma once

bool AuthenticationMayAsk();
void SetAuthenticationMayAsk(bool mayAsk);
