// Uses the declarations forbid; compiling this must fail.
import { commitQuiet, prepareQuiet, PrunerErrorCode } from "sidebar-pruner";

export async function wrong(): Promise<void> {
  const token: number = await prepareQuiet("alpha", "/Users/mei/Projects/alpha", "42");
  await commitQuiet(token);
  const code: PrunerErrorCode = "NATIVE_SOMETHING_ELSE";
  void code;
}
