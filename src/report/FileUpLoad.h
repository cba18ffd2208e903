/* The C interface of the national platform's upload library ("FileUpLoad": FileUpLoad.dll on
 * Windows, libFileUpLoad.so elsewhere), loaded by name at each upload. Every text is
 * zero-terminated UTF-8. */
#ifndef FILEUPLOAD_H
#define FILEUPLOAD_H

#ifdef _WIN32
#define FILEUPLOAD_CALL __stdcall
#ifdef FILEUPLOAD_BUILD
#define FILEUPLOAD_API __declspec(dllexport)
#else
#define FILEUPLOAD_API __declspec(dllimport)
#endif
#else
#define FILEUPLOAD_CALL
#define FILEUPLOAD_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The platform's answer: a status (1: accepted) and the platform's messages in order. */
typedef struct FileUpLoadAnswer {
    int Status;
    int MessageCount;
    const char *const *Messages;
} FileUpLoadAnswer;

/* "CallStuWebService": sends the package (its full path) with the school code and the upload
 * token. *answer receives NULL when the platform gave no answer, otherwise an answer that the
 * caller hands back to FreeStuWebServiceAnswer. */
typedef void(FILEUPLOAD_CALL *CallStuWebServiceProc)(FileUpLoadAnswer **answer, const char *packagePath,
                                                     const char *schoolCode, const char *token);

/* "FreeStuWebServiceAnswer" (optional): releases an answer of CallStuWebService. */
typedef void(FILEUPLOAD_CALL *FreeStuWebServiceAnswerProc)(FileUpLoadAnswer *answer);

/* "SetStuWebServiceAddress" (optional): the platform's server ("host[:port]" or
 * "http(s)://host[:port]"), given before each call by programs that keep it in their settings.
 * A library that knows its platform does not need it. */
typedef void(FILEUPLOAD_CALL *SetStuWebServiceAddressProc)(const char *address);

#define FILEUPLOAD_CALL_NAME "CallStuWebService"
#define FILEUPLOAD_FREE_NAME "FreeStuWebServiceAnswer"
#define FILEUPLOAD_ADDRESS_NAME "SetStuWebServiceAddress"

#ifdef FILEUPLOAD_BUILD
FILEUPLOAD_API void FILEUPLOAD_CALL CallStuWebService(FileUpLoadAnswer **answer, const char *packagePath,
                                                      const char *schoolCode, const char *token);
FILEUPLOAD_API void FILEUPLOAD_CALL FreeStuWebServiceAnswer(FileUpLoadAnswer *answer);
FILEUPLOAD_API void FILEUPLOAD_CALL SetStuWebServiceAddress(const char *address);
#endif

#ifdef __cplusplus
}
#endif

#endif
