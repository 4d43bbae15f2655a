// Placeholder until the document object is written.
#include "json/json_parser.h"
