#pragma once
#include "platform/os/program_error.h"

// An error on the road of a label: a label file that cannot be read or written, a label type
// or printer position outside its list, a label type identifier that is not a whole number.
class PrintError : public os::ProgramError {
  public:
    using os::ProgramError::ProgramError;
};
