import type { Device } from '@ombrail/api-client';
import { useT } from '@ombrail/i18n/react';
import { Alert, Button, Skeleton, type IconName } from '@ombrail/ui';
import { useMutation, useQuery, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { useFormErrors } from '../../lib/errors';
import { useApi } from '../../lib/services';
import { DEVICES_KEY } from './keys';

/** The icon of a device's platform, in the security and sync pages' device lists. */
export const PLATFORM_ICONS: Record<string, IconName> = {
  web: 'globe',
  windows: 'monitor',
  macos: 'laptop',
  linux: 'monitor',
  ios: 'smartphone',
  android: 'smartphone',
};

/** The account's devices, and signing one out (gone from the list at once; the server's list follows). */
export function useDevices() {
  const api = useApi();
  const queryClient = useQueryClient();
  const devices = useQuery({ queryKey: DEVICES_KEY, queryFn: () => api.devices() });
  const revoke = useMutation({
    mutationFn: (id: string) => api.revokeDevice(id),
    onSuccess: (_nothing, id) => {
      queryClient.setQueryData<Device[]>(DEVICES_KEY, (list) => list?.filter((device) => device.id !== id));
      void queryClient.invalidateQueries({ queryKey: DEVICES_KEY });
    },
  });
  return { devices, revoke, revokeErrors: useFormErrors(revoke.error) };
}

/** The devices' rows once listed: a skeleton while they load, the failure with a retry when they could not be. */
export function DeviceList({
  devices,
  errorTitle,
  retryLabel,
  row,
}: {
  devices: UseQueryResult<Device[]>;
  errorTitle: string;
  retryLabel: string;
  row: (device: Device) => ReactNode;
}) {
  const t = useT();
  const loadErrors = useFormErrors(devices.error);
  if (devices.isPending) {
    return (
      <div className="om-stack" style={{ gap: 8 }}>
        <Skeleton height={20} />
        <Skeleton height={20} width="70%" />
        <span className="om-sr">{t('common.loading')}</span>
      </div>
    );
  }
  if (devices.isError) {
    return (
      <Alert
        tone="danger"
        title={errorTitle}
        action={
          <Button variant="secondary" size="sm" icon="refresh-cw" onClick={() => void devices.refetch()}>
            {retryLabel}
          </Button>
        }
      >
        {loadErrors.message}
      </Alert>
    );
  }
  return <>{devices.data.map(row)}</>;
}
