// Placeholder until the command framework is written.
#include "commands/base_command.h"
