#pragma once
// The runtime layer in one include.
#include "platform/runtime/class_registry.h"
#include "platform/runtime/events.h"
#include "platform/runtime/message.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/pointer.h"
#include "platform/runtime/program.h"
#include "platform/runtime/sheets.h"
#include "platform/runtime/status_line.h"
