// How the host's TypeScript uses the addon: every call typed by its declarations.
import {
  cancelQuiet,
  commitQuiet,
  inspect,
  prepareQuiet,
  PrunerError,
  PrunerErrorCode,
  remove,
} from "sidebar-pruner";

export async function removeQuietly(name: string, root: string, id: string): Promise<boolean> {
  await inspect(name, root, id);
  const token: string = await prepareQuiet(name, root, id);
  try {
    await commitQuiet(token);
    return true;
  } catch (e) {
    const code: PrunerErrorCode = (e as PrunerError).code;
    if (code === "NATIVE_RESULT_UNKNOWN") return true;
    await cancelQuiet(token);
    return false;
  }
}

export async function removeNow(name: string, root: string, id: string): Promise<void> {
  const done: void = await remove(name, root, id);
  return done;
}
