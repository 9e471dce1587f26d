#pragma once
#include <exception>
#include <functional>

// A failure inside a widget's event handler (a refused post, text that is no
// number) cannot travel up through Qt's event dispatch, so the widgets hand it
// here. The program start installs the exception translator as the handler;
// until then the text is shown in an error box.
namespace UiError {

using Handler = std::function<void(std::exception_ptr)>;
void setHandler(Handler handler);

// AbortOperation is ignored (it stops an action quietly); anything else goes to the handler.
void report(std::exception_ptr error);

// Runs `action`, reporting what it throws; false when it threw.
bool guard(const std::function<void()> &action);

} // namespace UiError
