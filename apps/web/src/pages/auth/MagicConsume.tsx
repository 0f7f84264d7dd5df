import { placeholderPage } from '../placeholder';

export const MagicConsumePage = placeholderPage<{ token?: string }>('MagicConsumePage');
