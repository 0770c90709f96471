/* Simple MAPI: the three calls of the mail provider library (MAPI32.DLL on
 * Windows, libmapi32.so here) and the records they take.
 *
 * On Windows this header takes the toolchain's own <mapi.h>; elsewhere it
 * declares the same names with the same layout: ULONG is 32 bits wide
 * (uint32_t, not the platform's unsigned long), session handles (LHANDLE)
 * and window handles (ULONG_PTR) are pointer-sized. Strings are "ANSI":
 * UTF-8 when they are valid UTF-8, Windows-1252 otherwise.
 *
 * Callers bound at run time use the pointer types LPMAPILOGON,
 * LPMAPISENDMAIL and LPMAPILOGOFF with GetProcAddress/dlsym, and
 * LPBATCHMAILLASTREASON for the reasons our provider gives (below).
 *
 * The provider on this platform
 * -----------------------------
 * Profiles are read, at each MAPILogon, from an INI file: the path in the
 * environment variable BATCHMAIL_MAPI_PROFILES, else
 * $XDG_CONFIG_HOME/batchmail/mapi-profiles.ini (~/.config/... when
 * XDG_CONFIG_HOME is unset). A missing default file is not an error: the
 * embedded profile "outbox" is then the only one. A file named by
 * BATCHMAIL_MAPI_PROFILES must exist.
 *
 *   [settings]
 *   default = work            ; profile of the shared session (MAPILogon
 *                             ; without a name) and of logins that name no
 *                             ; profile; "outbox" (the embedded one) if unset
 *   [profile work]
 *   transport = smtp
 *   url = smtp://mail.example.com:587    ; smtps://host:465 for implicit TLS
 *   tls = starttls            ; starttls (default) or none; smtps:// is always TLS
 *   sender = batch@example.com ; default: the login when it is an address
 *   auth = required           ; required: a logon must give login and password
 *                             ; optional (default): AUTH when a password is given
 *   ca_file = /path/ca.pem    ; trust anchors for the server certificate
 *   allow_plaintext_auth = no ; yes sends credentials without TLS (loopback
 *                             ; test servers only)
 *   user = jdoe               ; AUTH user when it is not the login name
 *   timeout = 60              ; seconds to connect; a stalled transfer
 *                             ; fails after the same time
 *   [profile outbox]
 *   transport = outbox        ; Maildir: written under tmp/, moved into new/
 *   directory = /var/mail/outbox        ; default below
 *   sender = batch@example.com          ; default: the login if it holds '@',
 *                                       ; else $USER@host
 *   [aliases]
 *   jdoe = John.Doe@example.com         ; names without '@' resolve here
 *
 * Passwords are never read from the file, stored beyond the session, written
 * or logged; a url holding a login (smtp://user:password@host) is refused.
 * A UTF-8 byte-order mark at the start of the file is skipped. The embedded outbox writes into BATCHMAIL_MAPI_OUTBOX when set
 * (an absolute path), else $XDG_STATE_HOME/batchmail/outbox
 * (~/.local/state/...), creating the directories it needs. On Windows the
 * defaults are %APPDATA%\batchmail\mapi-profiles.ini and
 * %LOCALAPPDATA%\batchmail\outbox, and a build without libcurl speaks
 * SMTP over Winsock with STARTTLS or implicit TLS through Schannel (the
 * server's certificate checked against ca_file, else the system's roots);
 * elsewhere a build without libcurl refuses SMTP profiles
 * with MAPI_E_NOT_SUPPORTED. Every call leaves its reason for
 * BatchmailLastReason; with BATCHMAIL_MAPI_DEBUG=1 (any value but "" and
 * "0") a failing call also writes it on standard error as one line
 * "mapi32: <reason>" (never a credential), for callers that show no
 * reasons of their own.
 * Both transports carry the same bytes: one MIME message with CR-LF line
 * ends, the note as a text part and every attachment in base64. Outbox
 * messages keep their To and Cc recipients in the headers; Bcc recipients
 * reach only SMTP envelopes.
 */
#ifndef MAPI_SIMPLE_MAPI_H
#define MAPI_SIMPLE_MAPI_H

#ifdef _WIN32

#include <windows.h>
#include <mapi.h>

#define SIMPLE_MAPI_CALL WINAPI
/* MAPI32.DLL exports the undecorated names through its .def file. */
#define SIMPLE_MAPI_EXPORT

#else /* !_WIN32 */

#include <stdint.h>

#define SIMPLE_MAPI_CALL
#if defined(__GNUC__)
#define SIMPLE_MAPI_EXPORT __attribute__((visibility("default")))
#else
#define SIMPLE_MAPI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ULONG;
typedef ULONG *LPULONG;
typedef uintptr_t ULONG_PTR;
typedef char *LPSTR;
typedef void *LPVOID;
typedef ULONG FLAGS;
typedef ULONG_PTR LHANDLE, *LPLHANDLE;

/* An attachment. lpszPathName is the file to read; the attachment is named
 * after the last component ('/' or '\\') of lpszFileName, or of
 * lpszPathName when lpszFileName is null or empty. nPosition, flFlags and
 * lpFileType are accepted and ignored. */
typedef struct {
    ULONG ulReserved;   /* 0 */
    ULONG flFlags;      /* MAPI_OLE, MAPI_OLE_STATIC: ignored */
    ULONG nPosition;    /* place in the note text: ignored */
    LPSTR lpszPathName; /* file to attach */
    LPSTR lpszFileName; /* name the recipient sees */
    LPVOID lpFileType;  /* MapiFileTagExt: ignored */
} MapiFileDesc, *lpMapiFileDesc;

/* A recipient, or the originator. lpszAddress, when not empty, is the
 * address ("SMTP:" prefix allowed); otherwise lpszName is: an address when
 * it holds '@' ("SMTP:" prefix allowed), else a name of the [aliases]
 * section. ulEIDSize and lpEntryID are ignored. */
typedef struct {
    ULONG ulReserved;   /* 0 */
    ULONG ulRecipClass; /* MAPI_TO, MAPI_CC or MAPI_BCC (MAPI_ORIG for the originator) */
    LPSTR lpszName;     /* display name or name to resolve */
    LPSTR lpszAddress;  /* address, or null */
    ULONG ulEIDSize;
    LPVOID lpEntryID;
} MapiRecipDesc, *lpMapiRecipDesc;

/* A message. lpOriginator gives the display name of the sender when not
 * null (its address is the profile's sender); lpszMessageType,
 * lpszDateReceived, lpszConversationID and flFlags are ignored. */
typedef struct {
    ULONG ulReserved;         /* 0 */
    LPSTR lpszSubject;        /* may be null */
    LPSTR lpszNoteText;       /* body text, may be null */
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    FLAGS flFlags;
    lpMapiRecipDesc lpOriginator;
    ULONG nRecipCount;
    lpMapiRecipDesc lpRecips;
    ULONG nFileCount;
    lpMapiFileDesc lpFiles;
} MapiMessage, *lpMapiMessage;

/* Recipient classes. */
#define MAPI_ORIG 0
#define MAPI_TO   1
#define MAPI_CC   2
#define MAPI_BCC  3

/* Flags of MapiMessage. */
#define MAPI_UNREAD             0x00000001
#define MAPI_RECEIPT_REQUESTED  0x00000002
#define MAPI_SENT               0x00000004

/* Flags of MapiFileDesc. */
#define MAPI_OLE        0x00000001
#define MAPI_OLE_STATIC 0x00000002

/* Flags of the calls. The provider has no user interface: the UI flags are
 * accepted and change nothing. */
#define MAPI_LOGON_UI       0x00000001
#define MAPI_NEW_SESSION    0x00000002
#define MAPI_DIALOG         0x00000008
#define MAPI_EXTENDED       0x00000020
#define MAPI_FORCE_DOWNLOAD 0x00001000
#define MAPI_PASSWORD_UI    0x00020000

/* Return codes. These values are fixed by the interface. */
#define SUCCESS_SUCCESS              0
#define MAPI_USER_ABORT              1
#define MAPI_E_USER_ABORT            MAPI_USER_ABORT
#define MAPI_E_FAILURE               2  /* anything not listed below */
#define MAPI_E_LOGON_FAILURE         3
#define MAPI_E_LOGIN_FAILURE         MAPI_E_LOGON_FAILURE
#define MAPI_E_DISK_FULL             4
#define MAPI_E_INSUFFICIENT_MEMORY   5
#define MAPI_E_ACCESS_DENIED         6
#define MAPI_E_TOO_MANY_SESSIONS     8
#define MAPI_E_TOO_MANY_FILES        9
#define MAPI_E_TOO_MANY_RECIPIENTS   10
#define MAPI_E_ATTACHMENT_NOT_FOUND  11
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12
#define MAPI_E_ATTACHMENT_WRITE_FAILURE 13
#define MAPI_E_UNKNOWN_RECIPIENT     14
#define MAPI_E_BAD_RECIPTYPE         15
#define MAPI_E_NO_MESSAGES           16
#define MAPI_E_INVALID_MESSAGE       17
#define MAPI_E_TEXT_TOO_LARGE        18
#define MAPI_E_INVALID_SESSION       19
#define MAPI_E_TYPE_NOT_SUPPORTED    20
#define MAPI_E_AMBIGUOUS_RECIPIENT   21
#define MAPI_E_AMBIG_RECIP           MAPI_E_AMBIGUOUS_RECIPIENT
#define MAPI_E_MESSAGE_IN_USE        22
#define MAPI_E_NETWORK_FAILURE       23
#define MAPI_E_INVALID_EDITFIELDS    24
#define MAPI_E_INVALID_RECIPS        25
#define MAPI_E_NOT_SUPPORTED         26

/* Opens a session and writes its handle to *lplhSession (left untouched on
 * failure). lpszProfileName null or empty asks for the shared session: the
 * default profile, logged on without credentials. Otherwise the name is a
 * profile of the file, or a login name for the default profile; the AUTH
 * user is the profile's `user`, else that name, and the password is
 * lpszPassword (null: none). Nothing is sent at logon.
 * Returns SUCCESS_SUCCESS; MAPI_E_LOGIN_FAILURE when the profile needs a
 * login and password that were not given, or when a password would travel
 * without TLS; MAPI_E_FAILURE for a null lplhSession, a profiles file that
 * is unreadable or malformed, or an SMTP profile without a sender;
 * MAPI_E_TOO_MANY_SESSIONS;
 * MAPI_E_INSUFFICIENT_MEMORY. ulUIParam, the UI flags and ulReserved are
 * ignored; every logon opens a session of its own. */
typedef ULONG (SIMPLE_MAPI_CALL MAPILOGON)(ULONG_PTR ulUIParam, LPSTR lpszProfileName,
                                           LPSTR lpszPassword, FLAGS flFlags, ULONG ulReserved,
                                           LPLHANDLE lplhSession);
typedef MAPILOGON *LPMAPILOGON;

/* Closes a session and forgets its credentials. Returns SUCCESS_SUCCESS or
 * MAPI_E_INVALID_SESSION for a handle that is not open. */
typedef ULONG (SIMPLE_MAPI_CALL MAPILOGOFF)(LHANDLE lhSession, ULONG_PTR ulUIParam, FLAGS flFlags,
                                            ULONG ulReserved);
typedef MAPILOGOFF *LPMAPILOGOFF;

/* Builds the message once and hands it to the session's transport. A zero
 * lhSession sends through a shared session opened for this call only.
 * Control characters of the subject, names and addresses are replaced by
 * spaces; addresses must then be plain local@domain.
 * Returns SUCCESS_SUCCESS when the message was accepted for delivery (SMTP)
 * or is in the outbox's new/; otherwise nothing was delivered and the code
 * says why:
 *   MAPI_E_INVALID_SESSION      lhSession is not an open session
 *   MAPI_E_FAILURE              null message, null record arrays with
 *                               counts, a failed transfer (TLS, refused data)
 *   MAPI_E_UNKNOWN_RECIPIENT    no recipient, a name that does not resolve,
 *                               a malformed address, a recipient the server
 *                               refused
 *   MAPI_E_BAD_RECIPTYPE        a class other than TO, CC, BCC
 *   MAPI_E_TOO_MANY_RECIPIENTS, MAPI_E_TOO_MANY_FILES
 *   MAPI_E_ATTACHMENT_NOT_FOUND an attachment that cannot be read
 *   MAPI_E_LOGIN_FAILURE        the server refused the login, demanded one,
 *                               or did not offer AUTH although a password
 *                               was given
 *   MAPI_E_NETWORK_FAILURE      the server cannot be reached or timed out
 *   MAPI_E_DISK_FULL            the outbox's file system is full
 *   MAPI_E_ACCESS_DENIED        the outbox cannot be written
 *   MAPI_E_NOT_SUPPORTED        an SMTP profile in a build without SMTP
 *   MAPI_E_INSUFFICIENT_MEMORY
 * flFlags (MAPI_DIALOG, MAPI_LOGON_UI) and ulUIParam are ignored. */
typedef ULONG (SIMPLE_MAPI_CALL MAPISENDMAIL)(LHANDLE lhSession, ULONG_PTR ulUIParam,
                                              lpMapiMessage lpMessage, FLAGS flFlags,
                                              ULONG ulReserved);
typedef MAPISENDMAIL *LPMAPISENDMAIL;

SIMPLE_MAPI_EXPORT MAPILOGON MAPILogon;
SIMPLE_MAPI_EXPORT MAPILOGOFF MAPILogoff;
SIMPLE_MAPI_EXPORT MAPISENDMAIL MAPISendMail;

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */

#ifdef __cplusplus
extern "C" {
#endif

/* Our provider's one call beyond Simple MAPI, which callers look up with
 * GetProcAddress and may find missing in another provider: the words of
 * the calling thread's last MAPILogon, MAPISendMail or MAPILogoff. After a
 * failure they say why (the server's reply, the TLS or certificate
 * problem, a refused connection, the profiles file and line at fault);
 * after a success they say where a message went when that is not an SMTP
 * server (the outbox file), or what was not used (a password an outbox
 * profile has no use for); otherwise they are empty. Never a credential.
 * Copies them, NUL-terminated and shortened to fit, into buffer (size
 * bytes) and returns the length of the whole text. */
typedef ULONG (SIMPLE_MAPI_CALL BATCHMAILLASTREASON)(LPSTR buffer, ULONG size);
typedef BATCHMAILLASTREASON *LPBATCHMAILLASTREASON;
SIMPLE_MAPI_EXPORT BATCHMAILLASTREASON BatchmailLastReason;

#ifdef __cplusplus
}
#endif

#endif /* MAPI_SIMPLE_MAPI_H */
