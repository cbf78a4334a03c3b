/*
 * Defines the global application object that the header declares extern.
 */
#include "app/QuorvelApp.h"

CQuorvelApp theApp;
