#pragma once
// The RPC message library: messages, arrays, structs, their exceptions, the log form and the wire codec.
#include "lynrpc/LogString.h"
#include "lynrpc/Message.h"
#include "lynrpc/TmArray.h"
#include "lynrpc/TmEnum.h"
#include "lynrpc/TmExceptions.h"
#include "lynrpc/TmPrenamedStruct.h"
#include "lynrpc/TmStruct.h"
#include "lynrpc/TmTypes.h"
#include "lynrpc/TmValue.h"
#include "lynrpc/TmVisitor.h"
#include "lynrpc/Wire.h"

// The plug-in's code uses the bare names.
using lynrpc::Message;
using lynrpc::Tm_array;
using lynrpc::Tm_exception;
using lynrpc::Tm_out_of_range_exception;
using lynrpc::Tm_prenamed_struct;
using lynrpc::Tm_struct;
using lynrpc::Tm_type_mismatch_exception;
using lynrpc::tms_string_to_enum;
