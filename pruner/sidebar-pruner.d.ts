// The sidebar-pruner addon as the host's TypeScript sees it, from `require` and from `import`
// alike. Every call validates its text arguments at once (a TypeError, thrown synchronously)
// and answers a promise; a rejection is an Error whose `code` says how far the call got.

/** The codes a rejected promise's Error carries. */
export type PrunerErrorCode =
  | "NATIVE_RESULT_UNKNOWN"
  | "NATIVE_EDIT_MENU_UNAVAILABLE"
  | "NATIVE_PROJECT_NOT_VISIBLE"
  | "NATIVE_NOT_SUBMITTED";

/** A rejection: `message` is one Chinese sentence for the user. */
export interface PrunerError extends Error {
  code: PrunerErrorCode;
}

/**
 * Resolves once the project's row is shown in Codex's sidebar with this name and project number.
 * Changes nothing on screen.
 * @param name the project's name exactly as the sidebar shows it
 * @param root the project's folder, an absolute path beginning with "/"
 * @param projectId the number Codex exposes after "project:" or "codex:project:"
 */
export function inspect(name: string, root: string, projectId: string): Promise<void>;

/** Removes the project from Codex's list; resolves once the final confirmation was pressed. */
export function remove(name: string, root: string, projectId: string): Promise<void>;

/**
 * Prepares a removal in the background and resolves with its token; commit or cancel it within
 * 30 s, after which it is cancelled by itself.
 */
export function prepareQuiet(name: string, root: string, projectId: string): Promise<string>;

/** Presses the prepared confirmation. An unknown or expired token rejects. */
export function commitQuiet(token: string): Promise<void>;

/**
 * Closes what a prepared removal left open. An unknown or expired token leaves nothing to close
 * and resolves. Like every call it rejects when Corvane is not trusted for accessibility or no
 * running Codex passes the signature check, and it rejects when Codex was restarted since the
 * prepare.
 */
export function cancelQuiet(token: string): Promise<void>;
/**
 * Runs every search of the calls that needs no act on Codex as it is, and resolves with one
 * line per search ("found", "not found" or "ambiguous", with where). Acts on nothing.
 */
export function probe(name: string, root: string, projectId: string): Promise<string>;
