import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DeviceRow } from './account/rows';
import { NotificationBell } from './collab/NotificationBell';
import { ActivityItem, NotificationItem, PublicCommentCard } from './collab/rows';
import { ConflictStrategyPicker, EncryptionPicker } from './security/pickers';
import { RecoveryPhrase } from './security/RecoveryPhrase';

afterEach(cleanup);

describe('NotificationBell', () => {
  const cases: [number, string | null, string][] = [
    [100, '99+', 'Notifications, 100 non lues'],
    [99, '99', 'Notifications, 99 non lues'],
    [2.7, '2', 'Notifications, 2 non lues'],
    [1, '1', 'Notifications, 1 non lue'],
    [0.4, null, 'Notifications'],
    [-3, null, 'Notifications'],
    [Number.NaN, null, 'Notifications'],
  ];
  it.each(cases)('%s unread: badge %j, named %j', (unread, badge, name) => {
    const { container } = render(<NotificationBell unread={unread} />);
    const bell = screen.getByRole('button', { name });
    expect(bell.getAttribute('title')).toBe(name);
    expect(container.querySelector('.om-bell-count')?.textContent ?? null).toBe(badge);
  });

  it('passes on the panel it controls only when told', () => {
    const { rerender } = render(<NotificationBell />);
    expect(screen.getByRole('button').hasAttribute('aria-expanded')).toBe(false);
    rerender(<NotificationBell expanded={false} controls="notifs" />);
    expect(screen.getByRole('button').getAttribute('aria-expanded')).toBe('false');
    expect(screen.getByRole('button').getAttribute('aria-controls')).toBe('notifs');
  });
});

describe('rows', () => {
  it('a notification is a button only with onOpen, and says when it is unread', () => {
    const onOpen = vi.fn();
    const { container, rerender } = render(
      <NotificationItem kind="mention" project="Le port" when="hier" dateTime="2026-12-13T10:00:00Z" unread onOpen={onOpen}>
        Lou vous a mentionné
      </NotificationItem>,
    );
    fireEvent.click(screen.getByRole('button', { name: /^Non lue\s:\s+Lou vous a mentionné/ }));
    expect(onOpen).toHaveBeenCalledTimes(1);
    expect(container.querySelector('time')?.getAttribute('dateTime')).toBe('2026-12-13T10:00:00Z');
    rerender(<NotificationItem kind="link.suspended">Lien suspendu</NotificationItem>);
    expect(screen.queryByRole('button')).toBeNull();
    expect(container.querySelector('.om-notif-ico--warn')).toBeTruthy();
    expect(container.textContent).toBe('Lien suspendu');
  });

  it('an activity without actor is the system’s', () => {
    render(<ActivityItem actor={null}>a fait une sauvegarde</ActivityItem>);
    expect(screen.getByText('Ombrail')).toBeTruthy();
  });

  it('a public comment keeps every text as typed', () => {
    const hostile = '<img src=x onerror=alert(1)>';
    const { container } = render(<PublicCommentCard name={hostile} text={`${hostile}\nligne deux`} quote={hostile} resolved />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.querySelector('.om-pcomment-text')?.textContent).toBe(`${hostile}\nligne deux`);
    expect(screen.getByRole('article', { name: `Commentaire de ${hostile}` })).toBeTruthy();
    expect(screen.getByText('Résolu')).toBeTruthy();
  });

  it('a device other than this one can be signed out; this one cannot', () => {
    const onSignOut = vi.fn();
    const { rerender } = render(<DeviceRow name="Tablette" meta="Linux" storage="2 Mo" onSignOut={onSignOut} />);
    fireEvent.click(screen.getByRole('button', { name: 'Déconnecter Tablette' }));
    expect(onSignOut).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Linux · 2 Mo')).toBeTruthy();
    rerender(<DeviceRow name="Portable" current onSignOut={onSignOut} />);
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByText('Cet appareil')).toBeTruthy();
  });
});

describe('security', () => {
  it('recovery words with only onCopy show the copy button alone, which reports the phrase', () => {
    const onCopy = vi.fn();
    const { rerender } = render(<RecoveryPhrase words={['lune', 'sel', 'pont']} onCopy={onCopy} />);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Copier']);
    fireEvent.click(screen.getByRole('button'));
    expect(onCopy).toHaveBeenCalledWith('lune sel pont');
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['lune', 'sel', 'pont']);
    rerender(<RecoveryPhrase words={['lune']} />);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('a picker keeps its own choice, reports it, and follows a given value', () => {
    const onChange = vi.fn();
    const { rerender } = render(<ConflictStrategyPicker onChange={onChange} />);
    const radio = (name: RegExp) => screen.getByRole('radio', { name }) as HTMLInputElement;
    expect(radio(/Fusion automatique/).checked).toBe(true);
    expect(screen.getByText('Recommandé')).toBeTruthy();
    fireEvent.click(radio(/Me demander/));
    expect(onChange).toHaveBeenCalledWith('manual');
    expect(radio(/Me demander/).checked).toBe(true);
    rerender(<ConflictStrategyPicker value="lww" onChange={onChange} disabled />);
    expect(radio(/La plus récente/).checked).toBe(true);
    expect(screen.getByRole('group', { name: 'Résolution des conflits' }).hasAttribute('disabled')).toBe(true);
  });

  it('the encryption picker names its group and warns about the vault', () => {
    render(<EncryptionPicker />);
    const radios = screen.getAllByRole('radio') as HTMLInputElement[];
    expect(radios.map((r) => [r.name, r.value, r.checked])).toEqual([
      ['enc', 'standard', true],
      ['enc', 'vault', false],
      ['enc', 'e2ee', false],
    ]);
    expect(screen.getByText('Ce que le coffre change')).toBeTruthy();
  });
});
