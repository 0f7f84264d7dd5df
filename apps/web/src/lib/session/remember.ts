// The "stay signed in" choice of a sign-in that needs a second factor: made
// on the sign-in page, it must still hold when the challenge is answered.
const choices = new Map<string, boolean>();

export function rememberChoice(challenge: string, remember: boolean): void {
  choices.set(challenge, remember);
}

/** The choice made for `challenge`; an unknown challenge (a reloaded page) does not stay. */
export function choiceFor(challenge: string | undefined): boolean {
  return (challenge !== undefined && choices.get(challenge)) ?? false;
}
