// Gives the mail stand-in its meta-object (the header has no other source of its own).
#include "MailOpener.h"
