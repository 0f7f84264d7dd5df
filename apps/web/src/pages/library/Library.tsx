import { useT } from '@ombrail/i18n/react';
import { Button } from '@ombrail/ui';
import { useLogout } from '../../lib/session';
import { placeholderPage } from '../placeholder';

type LibraryProps = { emailVerified?: '1' | '0' };
const Placeholder = placeholderPage<LibraryProps>('LibraryPage');

// Until the library's own screen exists, it is at least the way out of an account.
export function LibraryPage(props: LibraryProps) {
  const t = useT();
  const logout = useLogout();
  return (
    <>
      <Placeholder {...props} />
      <Button variant="secondary" icon="log-out" loading={logout.isPending} onClick={() => logout.mutate()}>
        {t('app.home.logout')}
      </Button>
    </>
  );
}
