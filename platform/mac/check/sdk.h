// Declarations, from Apple's public documentation, of exactly the functions, types and constants
// of CoreFoundation, ApplicationServices (accessibility), CoreGraphics (events), Security (code
// signing), Foundation and AppKit that the macOS sources use, plus the few system calls of
// macOS that other systems lack. Used only to compile those sources, syntax only, where the
// frameworks are not (scripts/mac-check); on a Mac the frameworks' own headers are used. A
// source that uses anything not declared here, or uses it with the wrong types, fails the check.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

// As in the frameworks' headers: pointers are non-null unless marked otherwise.
#pragma clang assume_nonnull begin

extern "C" {

// --- CoreFoundation
typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint16_t UniChar;
typedef unsigned long UniCharCount;
typedef int32_t OSStatus;
typedef long CFIndex;
typedef unsigned long CFHashCode;
typedef unsigned long CFTypeID;
typedef double CFTimeInterval;
typedef UInt32 CFStringEncoding;
// Any CoreFoundation reference converts to this implicitly, but the way back needs a static_cast
// the compiler cannot verify. That is why fromCFAt compares type IDs before it casts.
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
// Each reference points to a struct of its own that is never defined here, so passing a CFArrayRef
// where a CFStringRef is expected does not compile.
typedef const struct __CFString* CFStringRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFURL* CFURLRef;
typedef CFStringRef CFRunLoopMode;

typedef const void* _Null_unspecified (*CFArrayRetainCallBack)(CFAllocatorRef allocator,
                                                               const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef _Null_unspecified (*CFArrayCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* value1, const void* value2);
typedef struct {
  CFIndex version;
  CFArrayRetainCallBack retain;
  CFArrayReleaseCallBack release;
  CFArrayCopyDescriptionCallBack copyDescription;
  CFArrayEqualCallBack equal;
} CFArrayCallBacks;
typedef const void* _Null_unspecified (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator,
                                                                    const void* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef _Null_unspecified (*CFDictionaryCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void* value1, const void* value2);
typedef CFHashCode (*CFDictionaryHashCallBack)(const void* value);
typedef struct {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
  CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;
typedef struct {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
extern const CFAllocatorRef _Nullable kCFAllocatorDefault;
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
extern const CFRunLoopMode kCFRunLoopDefaultMode;

enum CFStringBuiltInEncodings : CFStringEncoding { kCFStringEncodingUTF8 = 0x08000100 };
enum CFNumberType : CFIndex { kCFNumberSInt32Type = 3, kCFNumberDoubleType = 13 };
enum CFRunLoopRunResult : SInt32 {
  kCFRunLoopRunFinished = 1,
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4,
};

// Returns the same reference untyped, so a retain can stand in a return statement, but storing the
// result as a specific type needs a cast.
CFTypeRef CFRetain(CFTypeRef cf);
// Null is not allowed here, unlike with free or delete, so the result of a function that may
// answer null is checked before it is released.
void CFRelease(CFTypeRef cf);
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CFHashCode CFHash(CFTypeRef cf);
// Type IDs are known only at run time, so they are compared with the results of the GetTypeID
// functions in a chain of ifs; they cannot be case labels.
CFTypeID CFGetTypeID(CFTypeRef cf);

CFTypeID CFStringGetTypeID(void);
// Answers null when the bytes are not valid in the encoding, which is how cfString reports text
// that is not UTF-8.
CFStringRef _Nullable CFStringCreateWithBytes(CFAllocatorRef _Nullable alloc, const UInt8* bytes,
                                              CFIndex numBytes, CFStringEncoding encoding,
                                              Boolean isExternalRepresentation);
// The pointer belongs to the string and must not outlive it. Null is an ordinary answer, so
// callers need CFStringGetCString as a second way.
const char* _Nullable CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef theString);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// The buffer size includes the terminating NUL; the answer is false when the text does not fit or
// cannot be converted.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);

CFTypeID CFBooleanGetTypeID(void);
Boolean CFBooleanGetValue(CFBooleanRef boolean);

CFTypeID CFNumberGetTypeID(void);
// The type has to describe what the pointer points at, and the compiler cannot check it: a float
// passed as kCFNumberDoubleType would have eight bytes read from its four.
CFNumberRef CFNumberCreate(CFAllocatorRef _Nullable allocator, CFNumberType theType,
                           const void* valuePtr);
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);

CFTypeID CFURLGetTypeID(void);
CFURLRef _Nullable CFURLCreateWithString(CFAllocatorRef _Nullable allocator, CFStringRef URLString,
                                         CFURLRef _Nullable baseURL);
// Names tell ownership: a result from Create or Copy is the caller's to release, while one from
// Get, such as the string of CFURLGetString, is only lent.
CFURLRef _Nullable CFURLCopyAbsoluteURL(CFURLRef relativeURL);
CFStringRef CFURLGetString(CFURLRef anURL);

CFTypeID CFArrayGetTypeID(void);
// The values parameter points to non-const pointers, so a const vector's data() would not compile.
// The array is built from a copy of the pointers, and the vector may go afterwards.
CFArrayRef CFArrayCreate(CFAllocatorRef _Nullable allocator,
                         const void* _Nullable* _Nullable values, CFIndex numValues,
                         const CFArrayCallBacks* _Nullable callBacks);
CFIndex CFArrayGetCount(CFArrayRef theArray);
// The item is lent by the array, so it has to be retained to outlive it. The index must lie
// between 0 and the count minus 1; there is no error answer for one outside.
const void* _Nullable CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);

// Keys and values are parallel arrays, and both must have at least numValues entries.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef _Nullable allocator,
                                   const void* _Nullable* _Nullable keys,
                                   const void* _Nullable* _Nullable values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* _Nullable keyCallBacks,
                                   const CFDictionaryValueCallBacks* _Nullable valueCallBacks);

// Can return before the time is up, for one when the mode has no sources or timers.
// MacPlatform::wait therefore measures what is left and sleeps through it.
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled);

// --- CoreGraphics geometry and events
typedef double CGFloat;
// Same layout as CGSize but a separate type, so a point and a size cannot be swapped by accident,
// except through the untyped pointers of AXValueCreate and AXValueGetValue.
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
typedef struct CGPoint CGPoint;
typedef struct CGSize CGSize;
CGPoint CGPointMake(CGFloat x, CGFloat y);
CGSize CGSizeMake(CGFloat width, CGFloat height);

typedef struct __CGEvent* CGEventRef;
typedef struct __CGEventSource* CGEventSourceRef;
typedef uint16_t CGKeyCode;
typedef uint64_t CGEventFlags;
enum CGEventType : uint32_t {
  kCGEventLeftMouseDown = 1,
  kCGEventLeftMouseUp = 2,
  kCGEventMouseMoved = 5
};
enum CGMouseButton : uint32_t { kCGMouseButtonLeft = 0 };
enum CGEventTapLocation : uint32_t { kCGHIDEventTap = 0 };

CGEventRef _Nullable CGEventCreate(CGEventSourceRef _Nullable source);
// One event is one direction of the key, so a full keystroke needs a second event with keyDown
// false.
CGEventRef _Nullable CGEventCreateKeyboardEvent(CGEventSourceRef _Nullable source,
                                                CGKeyCode virtualKey, bool keyDown);
// The button matters only for the event types of other buttons, so postMouse can pass the left one
// even for a plain move.
CGEventRef _Nullable CGEventCreateMouseEvent(CGEventSourceRef _Nullable source,
                                             CGEventType mouseType, CGPoint mouseCursorPosition,
                                             CGMouseButton mouseButton);
// The length counts UTF-16 units. U+1F600 is sent as D83D DE00, so its length is 2.
void CGEventKeyboardSetUnicodeString(CGEventRef _Nullable event, UniCharCount stringLength,
                                     const UniChar* _Nullable unicodeString);
// Replaces the whole set of flags and does not add to it, so modifiers left out of the mask are
// cleared on the event.
void CGEventSetFlags(CGEventRef _Nullable event, CGEventFlags flags);
// A newly created blank event carries the pointer's current position, which is how pointerLocation
// reads it.
CGPoint CGEventGetLocation(CGEventRef _Nullable event);
// Reports nothing back, so a true from postKey or postMouse means the event was made and posted,
// not that an application acted on it. The caller still owns the event and releases it.
void CGEventPost(CGEventTapLocation tap, CGEventRef _Nullable event);
void CGEventPostToPid(pid_t pid, CGEventRef _Nullable event);

// --- ApplicationServices: accessibility
typedef const struct __AXUIElement* AXUIElementRef;
typedef const struct __AXValue* AXValueRef;
enum AXError : int32_t {
  kAXErrorSuccess = 0,
  kAXErrorFailure = -25200,
  kAXErrorIllegalArgument = -25201,
  kAXErrorInvalidUIElement = -25202,
  kAXErrorCannotComplete = -25204,
  kAXErrorAttributeUnsupported = -25205,
  kAXErrorNoValue = -25212,
};
enum AXValueType : UInt32 {
  kAXValueTypeCGPoint = 1,
  kAXValueTypeCGSize = 2,
  kAXValueTypeCGRect = 3,
  kAXValueTypeCFRange = 4,
  kAXValueTypeAXError = 5,
  kAXValueTypeIllegal = 0,
};
// The legacy names are plain numbers, not AXValueType: a call taking AXValueType refuses them.
static const UInt32 kAXValueCGPointType = kAXValueTypeCGPoint;
static const UInt32 kAXValueCGSizeType = kAXValueTypeCGSize;
static const UInt32 kAXValueAXErrorType = kAXValueTypeAXError;
typedef UInt32 AXCopyMultipleAttributeOptions;

Boolean AXIsProcessTrusted(void);
AXUIElementRef AXUIElementCreateApplication(pid_t pid);
AXUIElementRef AXUIElementCreateSystemWide(void);
CFTypeID AXUIElementGetTypeID(void);
AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid);
// Accessibility calls are messages to another process and can block while it is busy; this bounds
// the wait.
AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds);
// On success the caller owns the value. The outer pointer must not be null, while the reference it
// receives may be, hence the two different marks.
AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                      CFTypeRef _Nullable* _Nonnull value);
// The results line up by index with the attributes asked for. Unless the options say to stop at an
// error, a failed attribute holds an AXValue of the error type, which taggedFromCF turns into
// Kind::Error.
AXError AXUIElementCopyMultipleAttributeValues(AXUIElementRef element, CFArrayRef attributes,
                                               AXCopyMultipleAttributeOptions options,
                                               CFArrayRef _Nullable* _Nonnull values);
// The value must not be null, and cfFromTagged can answer null, so its result needs a check before
// it comes here.
AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                     CFTypeRef value);
AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action);
// tests/undeclared_call.cpp calls this name with one letter too many and must fail to compile, so
// that spelling must not be declared.
AXError AXUIElementCopyActionNames(AXUIElementRef element, CFArrayRef _Nullable* _Nonnull names);
// Coordinates are float while CGPoint holds doubles, so they are narrowed; whole numbers stay
// exact up to 16777216.
AXError AXUIElementCopyElementAtPosition(AXUIElementRef application, float x, float y,
                                         AXUIElementRef _Nullable* _Nonnull element);
CFTypeID AXValueGetTypeID(void);
AXValueType AXValueGetType(AXValueRef value);
Boolean AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr);
// Copies the content it is pointed at, so cfFromTagged can pass the address of a local variable.
AXValueRef _Nullable AXValueCreate(AXValueType theType, const void* valuePtr);

// --- Security: code signing
typedef struct __SecCode* SecCodeRef;
typedef struct __SecRequirement* SecRequirementRef;
typedef uint32_t SecCSFlags;
enum : SecCSFlags { kSecCSDefaultFlags = 0 };
// OSStatus is a plain integer, so statuses without a name here can still arrive; success is tested
// by comparing with errSecSuccess.
enum : OSStatus { errSecSuccess = 0, errSecCSReqInvalid = -67052 };
// A key for the attributes dictionary below; its value is a CFNumber holding the process id.
extern const CFStringRef kSecGuestAttributePid;
OSStatus SecCodeCopyGuestWithAttributes(SecCodeRef _Nullable host,
                                        CFDictionaryRef _Nullable attributes, SecCSFlags flags,
                                        SecCodeRef _Nullable* _Nonnull guest);
OSStatus SecRequirementCreateWithString(CFStringRef text, SecCSFlags flags,
                                        SecRequirementRef _Nullable* _Nonnull requirement);
// With a null requirement this checks only that the signature is valid, whoever signed; the
// requirement is what ties the code to a particular signer.
OSStatus SecCodeCheckValidity(SecCodeRef staticCode, SecCSFlags flags,
                              SecRequirementRef _Nullable requirement);

// --- macOS system calls: descriptors for events only, a descriptor's path, sockets that
// never raise SIGPIPE, exclusive rename
enum { O_EVTONLY = 0x00008000, F_GETPATH = 50, SO_NOSIGPIPE = 0x1022 };
enum : unsigned int { RENAME_EXCL = 0x00000004 };
int renamex_np(const char* from, const char* to, unsigned int flags);
// posix_spawn's flag that starts the child with no descriptor but those its file actions name
// (sys/spawn.h).
#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000
// Nonzero on the process's main thread (pthread.h).
int pthread_main_np(void);
// The process's environment, for code that may be part of a plug-in (crt_externs.h).
char* _Nullable* _Nonnull* _Nonnull _NSGetEnviron(void);

}  // extern "C"

#ifdef __OBJC__
// --- Foundation and AppKit (Objective-C)
// As objc.h has it: bool on Apple silicon, signed char on Intel.
#if defined(__arm64__) || defined(__aarch64__)
typedef bool BOOL;
#else
typedef signed char BOOL;
#endif
// BOOL is a one-byte integer here, not a bool: converting an int keeps only the low byte, so 256
// would become NO. Comparisons such as x != 0 avoid that.
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil nullptr
// Unsigned, so subtracting 1 from the count of an empty array wraps to a huge index.
typedef unsigned long NSUInteger;
typedef long NSInteger;

@interface NSObject
+ (instancetype)alloc;
- (instancetype)init;
@end

@interface NSString : NSObject
+ (nullable instancetype)stringWithUTF8String:(const char*)nullTerminatedCString;
// The pointer is lent and does not outlive the string's memory, so text that is kept has to be
// copied.
@property(nullable, readonly) const char* UTF8String;
@end

@interface NSArray<__covariant ObjectType> : NSObject
@property(readonly) NSUInteger count;
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)idx;
@end

@interface NSMutableArray<ObjectType> : NSArray <ObjectType>
+ (instancetype)array;
- (void)addObject:(ObjectType)anObject;
@end

@interface NSData : NSObject
+ (instancetype)dataWithBytes:(nullable const void*)bytes length:(NSUInteger)length;
// Raw bytes with no terminator, owned by the NSData; they are read together with length.
@property(readonly) const void* bytes;
@property(readonly) NSUInteger length;
@end

@interface NSError : NSObject
@end

typedef NSString* NSExceptionName;
@interface NSException : NSObject
@property(readonly, copy) NSExceptionName name;
@property(nullable, readonly, copy) NSString* reason;
@end

typedef NSString* NSURLResourceKey;
typedef NSUInteger NSURLBookmarkCreationOptions;
typedef NSUInteger NSURLBookmarkResolutionOptions;
enum : NSURLBookmarkResolutionOptions {
  // Separate bits, so both can be passed at once: 256 | 512 is 768, which resolves a bookmark
  // without prompting the user or mounting a volume.
  NSURLBookmarkResolutionWithoutUI = 1UL << 8,
  NSURLBookmarkResolutionWithoutMounting = 1UL << 9,
};

@interface NSURL : NSObject
+ (NSURL*)fileURLWithPath:(NSString*)path;
// The property is read through isFileURL. A path names something on disk only when this is YES.
@property(readonly, getter=isFileURL) BOOL fileURL;
@property(nullable, readonly, copy) NSString* path;
- (nullable NSData*)bookmarkDataWithOptions:(NSURLBookmarkCreationOptions)options
             includingResourceValuesForKeys:(nullable NSArray<NSURLResourceKey>*)keys
                              relativeToURL:(nullable NSURL*)relativeURL
                                      error:(NSError* _Nullable* _Nullable)error;
+ (nullable instancetype)URLByResolvingBookmarkData:(NSData*)bookmarkData
                                            options:(NSURLBookmarkResolutionOptions)options
                                      relativeToURL:(nullable NSURL*)relativeURL
                                bookmarkDataIsStale:(BOOL* _Nullable)isStale
                                              error:(NSError* _Nullable* _Nullable)error;
@end

typedef NSUInteger NSApplicationActivationOptions;
enum NSApplicationActivationPolicy : NSInteger {
  NSApplicationActivationPolicyRegular = 0,
  NSApplicationActivationPolicyAccessory = 1,
  NSApplicationActivationPolicyProhibited = 2,
};

@interface NSRunningApplication : NSObject
@property(class, readonly, strong) __kindof NSRunningApplication* currentApplication;
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:
    (NSString*)bundleIdentifier;
+ (nullable instancetype)runningApplicationWithProcessIdentifier:(pid_t)pid;
@property(readonly) pid_t processIdentifier;
// Nil for a process that has no bundle identifier, such as a bare executable, so it is checked
// before it is compared.
@property(nullable, readonly, copy) NSString* bundleIdentifier;
@property(nullable, readonly, copy) NSURL* bundleURL;
// This and the other changing properties are refreshed as the main run loop turns, so a loop that
// polls them without running it keeps seeing old values.
@property(readonly, getter=isTerminated) BOOL terminated;
@property(readonly, getter=isActive) BOOL active;
@property(readonly) NSApplicationActivationPolicy activationPolicy;
- (BOOL)activateWithOptions:(NSApplicationActivationOptions)options;
- (BOOL)activateFromApplication:(NSRunningApplication*)application
                        options:(NSApplicationActivationOptions)options
    __attribute__((availability(macos, introduced = 14.0)));
- (BOOL)unhide;
@end

@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@property BOOL promptsUserIfNeeded;
@property BOOL addsToRecentItems;
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
@property(nullable, readonly, strong) NSRunningApplication* frontmostApplication;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^_Nullable)(NSRunningApplication* _Nullable app,
                                                NSError* _Nullable error))completionHandler
    __attribute__((availability(macos, introduced = 10.15)));
@end

@interface NSApplication : NSObject
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
- (void)yieldActivationToApplication:(NSRunningApplication*)application
    __attribute__((availability(macos, introduced = 14.0)));
@end

typedef NSString* NSPasteboardType;
// Empty, because conformance alone lets an NSPasteboardItem pass the type check of writeObjects.
@protocol NSPasteboardWriting
@end

@interface NSPasteboardItem : NSObject <NSPasteboardWriting>
@property(readonly, copy) NSArray<NSPasteboardType>* types;
- (nullable NSData*)dataForType:(NSPasteboardType)type;
- (BOOL)setData:(NSData*)data forType:(NSPasteboardType)type;
@end

@interface NSPasteboard : NSObject
@property(class, readonly, strong) NSPasteboard* generalPasteboard;
// Goes up when the pasteboard changes hands, so comparing it with an earlier reading shows whether
// someone else has written since.
@property(readonly) NSInteger changeCount;
// Items read here stay tied to the pasteboard and cannot be written back as they are; restoring
// contents means copying each type's data into new items before clearContents.
@property(nullable, readonly, copy) NSArray<NSPasteboardItem*>* pasteboardItems;
- (NSInteger)clearContents;
- (BOOL)writeObjects:(NSArray<id<NSPasteboardWriting>>*)objects;
@end
#endif  // __OBJC__

#pragma clang assume_nonnull end
